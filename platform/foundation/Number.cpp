#include "foundation/Number.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace fnd {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;

// Exact comparison of an integer with a double (no rounding of large integers).
std::partial_ordering compareIntegerWithDouble(std::int64_t i, double d) {
    if (std::isnan(d)) {
        return std::partial_ordering::greater;
    }
    if (d >= twoTo63) {
        return std::partial_ordering::less;
    }
    if (d < -twoTo63) {
        return std::partial_ordering::greater;
    }
    double whole = std::trunc(d);
    auto truncated = static_cast<std::int64_t>(whole);
    if (i != truncated) {
        return i <=> truncated;
    }
    return 0.0 <=> (d - whole);
}

std::partial_ordering compareDoubles(double a, double b) {
    bool aNaN = std::isnan(a), bNaN = std::isnan(b);
    if (aNaN || bNaN) {
        return aNaN && bNaN ? std::partial_ordering::equivalent
                            : (aNaN ? std::partial_ordering::less : std::partial_ordering::greater);
    }
    return a <=> b;
}

} // namespace

std::shared_ptr<Number> Number::blank() {
    return std::shared_ptr<Number>(new Number());
}

void Number::describe(ClassBuilder<Number>& builder) {
    builder.name("Number").immutable().factory(blank);
}

std::shared_ptr<Number> Number::boolean(bool value) {
    static const auto yes = [] {
        auto n = blank();
        n->flavour_ = Flavour::boolean;
        n->integer_ = 1;
        return n;
    }();
    static const auto no = [] {
        auto n = blank();
        n->flavour_ = Flavour::boolean;
        return n;
    }();
    return value ? yes : no;
}

std::shared_ptr<Number> Number::integer(std::int64_t value) {
    auto n = blank();
    n->integer_ = value;
    return n;
}

std::shared_ptr<Number> Number::floating(double value) {
    auto n = blank();
    n->flavour_ = Flavour::floating;
    n->floating_ = value;
    return n;
}

std::shared_ptr<Number> Number::float32(float value) {
    auto n = blank();
    n->flavour_ = Flavour::float32;
    n->floating_ = value;
    return n;
}

bool Number::boolValue() const {
    return isIntegral() ? integer_ != 0 : floating_ != 0;
}

std::int64_t Number::integerValue() const {
    if (isIntegral()) {
        return integer_;
    }
    if (std::isnan(floating_)) {
        return 0;
    }
    if (floating_ >= twoTo63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (floating_ < -twoTo63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(floating_);
}

double Number::doubleValue() const {
    return isIntegral() ? static_cast<double>(integer_) : floating_;
}

std::string Number::text() const {
    switch (flavour_) {
    case Flavour::boolean:
        return integer_ ? "1" : "0";
    case Flavour::integer:
        return std::to_string(integer_);
    case Flavour::floating:
        return fmt::format("{}", floating_);
    case Flavour::float32:
        return fmt::format("{}", static_cast<float>(floating_));
    }
    return {};
}

std::partial_ordering Number::compareNumber(const Number& other) const {
    if (isIntegral() && other.isIntegral()) {
        return integer_ <=> other.integer_;
    }
    if (isIntegral()) {
        return compareIntegerWithDouble(integer_, other.floating_);
    }
    if (other.isIntegral()) {
        return 0 <=> compareIntegerWithDouble(other.integer_, floating_);
    }
    return compareDoubles(floating_, other.floating_);
}

bool Number::isEqual(const Object& other) const {
    auto* number = dynamic_cast<const Number*>(&other);
    return number && compareNumber(*number) == 0;
}

std::size_t Number::hash() const {
    if (isIntegral()) {
        return std::hash<std::int64_t>()(integer_);
    }
    return detail::hashDouble(floating_);
}

std::partial_ordering Number::compare(const Object& other) const {
    auto* number = dynamic_cast<const Number*>(&other);
    return number ? compareNumber(*number) : std::partial_ordering::unordered;
}

void Number::encodeWithCoder(KeyedArchiver& coder) const {
    switch (flavour_) {
    case Flavour::boolean:
        coder.encodeBool("bool", integer_ != 0);
        break;
    case Flavour::integer:
        coder.encodeInteger("int", integer_);
        break;
    case Flavour::floating:
        coder.encodeDouble("double", floating_);
        break;
    case Flavour::float32:
        coder.encodeFloat("float", static_cast<float>(floating_));
        break;
    }
}

void Number::initWithCoder(KeyedUnarchiver& coder) {
    if (coder.containsValueForKey("bool")) {
        flavour_ = Flavour::boolean;
        integer_ = coder.decodeBool("bool") ? 1 : 0;
    } else if (coder.containsValueForKey("double")) {
        flavour_ = Flavour::floating;
        floating_ = coder.decodeDouble("double");
    } else if (coder.containsValueForKey("float")) {
        flavour_ = Flavour::float32;
        floating_ = coder.decodeFloat("float");
    } else {
        flavour_ = Flavour::integer;
        integer_ = coder.decodeInteger("int");
    }
}

namespace detail {

Id boxBoolean(bool value) {
    return Number::boolean(value);
}
Id boxInteger(std::int64_t value) {
    return Number::integer(value);
}
Id boxDouble(double value) {
    return Number::floating(value);
}
Id boxFloat(float value) {
    return Number::float32(value);
}

namespace {
const Number& numberFor(const Id& value, std::string_view key) {
    if (!value) {
        raiseNil(key);
    }
    auto* number = dynamic_cast<const Number*>(value.get());
    if (!number) {
        raiseWrongClass(key, value, Number::staticClass());
    }
    return *number;
}
} // namespace

bool unboxBoolean(const Id& value, std::string_view key) {
    return numberFor(value, key).boolValue();
}
std::int64_t unboxInteger(const Id& value, std::string_view key) {
    return numberFor(value, key).integerValue();
}
double unboxDouble(const Id& value, std::string_view key) {
    return numberFor(value, key).doubleValue();
}
float unboxFloat(const Id& value, std::string_view key) {
    return numberFor(value, key).floatValue();
}

std::size_t hashDouble(double value) {
    if (std::isnan(value)) {
        return 0x7ff8;
    }
    if (value == std::trunc(value) && value >= -twoTo63 && value < twoTo63) {
        return std::hash<std::int64_t>()(static_cast<std::int64_t>(value));
    }
    return std::hash<double>()(value);
}

} // namespace detail

} // namespace fnd
