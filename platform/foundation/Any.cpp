/*
 * Converts a variant that holds either a native value or an object reference. The as...() methods
 * accept the exact native type or an object that carries the same value without loss, and return
 * nullopt otherwise; they do not convert one native type to another. toObject() goes the other
 * way, boxing native values and walking lists and maps recursively. stringValue(), isEncodable()
 * and equality also choose their rule by the alternative held.
 */
#include "foundation/Any.h"

#include "foundation/Array.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Null.h"
#include "foundation/Number.h"
#include "foundation/ValueObjects.h"

#include <cmath>
#include <fmt/format.h>

namespace fnd {

namespace {

// Merges several lambdas into one overload set for std::visit. No deduction guide is declared, so
// naming it without template arguments relies on C++20 aggregate deduction.
template <class... F> struct Overloaded : F... { using F::operator()...; };

// Gives null both when the value holds no object and when the object is not a Number, so callers
// need a single test. The pointer is borrowed from the Id and must not outlive it.
const Number* numberIn(const Id* object) {
    return object ? dynamic_cast<const Number*>(object->get()) : nullptr;
}

// The native text of a floating value: shortest round trip, ".0" for whole numbers.
template <class F> std::string floatingText(F value) {
    std::string text = fmt::format("{}", value);
    // 2.0 must read "2.0", so a bare "2" gets the suffix, while "0.5" and "1e+20" already show
    // they are floating. Infinity and NaN have neither mark and are kept out by isfinite().
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace

std::optional<bool> Any::asBool() const {
    if (auto* value = getIf<bool>()) {
        return *value;
    }
    if (const Number* number = numberIn(object())) {
        if (number->isBoolean()) {
            return number->boolValue();
        }
        // A number not flagged as boolean counts only when it is exactly 0 or 1: 1.0 gives true,
        // while 2 gives nullopt rather than true.
        double value = number->doubleValue();
        if (value == 0 || value == 1) {
            return value == 1;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> Any::asInteger() const {
    if (auto* value = getIf<std::int64_t>()) {
        return *value;
    }
    if (const Number* number = numberIn(object())) {
        // Integral numbers skip the double path below, which would round large values.
        if (number->isIntegral()) {
            return number->integerValue();
        }
        double value = number->doubleValue();
        // 3.0 gives 3 and 3.5 gives nullopt. The upper bound is exclusive because 2^63 is a valid
        // double but one more than the largest int64. NaN fails the trunc() comparison; infinity
        // passes it but fails the range test.
        if (std::trunc(value) == value && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

std::optional<double> Any::asDouble() const {
    if (auto* value = getIf<double>()) {
        return *value;
    }
    if (const Number* number = numberIn(object())) {
        if (!number->isIntegral()) {
            return number->doubleValue();
        }
        // An integer is accepted only if it survives the trip to double and back: 9007199254740993
        // (2^53 + 1) becomes 9007199254740992, so it gives nullopt.
        auto value = number->integerValue();
        if (static_cast<std::int64_t>(static_cast<double>(value)) == value &&
            std::abs(static_cast<double>(value)) < 9223372036854775808.0) {
            return static_cast<double>(value);
        }
    }
    return std::nullopt;
}

std::optional<float> Any::asFloat() const {
    if (auto* value = getIf<float>()) {
        return *value;
    }
    if (const Number* number = numberIn(object())) {
        double value = number->doubleValue();
        auto narrowed = static_cast<float>(value);
        // A float32 number passes as it is, and NaN needs its own test because it never equals
        // itself. Others must narrow exactly: 0.5 passes, the double 0.1 does not. Integers are
        // also compared as integers, since doubleValue() may already have rounded: 2^53 + 1 reads
        // as 2^53, which fits a float exactly yet is not the stored value.
        if (number->flavour() == Number::Flavour::float32 || std::isnan(value) ||
            (static_cast<double>(narrowed) == value &&
             (!number->isIntegral() || static_cast<std::int64_t>(narrowed) == number->integerValue()))) {
            return narrowed;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Any::asString() const {
    if (auto* value = getIf<std::string>()) {
        return *value;
    }
    if (auto* text = object() ? dynamic_cast<const String*>(object()->get()) : nullptr) {
        return text->value();
    }
    return std::nullopt;
}

std::optional<Date> Any::asDate() const {
    if (auto* value = getIf<Date>()) {
        return *value;
    }
    if (auto* date = object() ? dynamic_cast<const Boxed<Date>*>(object()->get()) : nullptr) {
        return date->value();
    }
    return std::nullopt;
}

std::optional<Any::List> Any::asList() const {
    if (auto* value = getIf<List>()) {
        return *value;
    }
    if (auto* array = object() ? dynamic_cast<const Array*>(object()->get()) : nullptr) {
        // Opens only the outer level: each element is handed to Any as the array holds it, and a
        // nested array needs its own asList().
        return List(array->begin(), array->end());
    }
    return std::nullopt;
}

std::optional<Any::Map> Any::asMap() const {
    if (auto* value = getIf<Map>()) {
        return *value;
    }
    if (auto* dictionary = object() ? dynamic_cast<const Dictionary*>(object()->get()) : nullptr) {
        Map map;
        for (const auto& entry : dictionary->entries()) {
            auto* key = dynamic_cast<const String*>(entry.key.get());
            if (!key) {
                // One key that is not a String rejects the whole dictionary, so a caller does not
                // get a map with entries silently dropped.
                return std::nullopt;
            }
            map.emplace(key->value(), Any(entry.value));
        }
        return map;
    }
    return std::nullopt;
}

// An empty value becomes a null Id, and a value that already holds an object returns that same Id.
// Lists and maps are rebuilt as new containers on each call, so changing the result does not alter
// this value.
Id Any::toObject() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> Id { return nullptr; },
                          [](bool value) -> Id { return Number::boolean(value); },
                          [](std::int64_t value) -> Id { return Number::integer(value); },
                          [](double value) -> Id { return Number::floating(value); },
                          [](float value) -> Id { return Number::float32(value); },
                          [](const std::string& value) -> Id { return makeString(value); },
                          [](Date value) -> Id { return box(value); },
                          [](const List& value) -> Id {
                              std::vector<Id> elements;
                              elements.reserve(value.size());
                              for (const auto& element : value) {
                                  elements.push_back(element.toObject());
                              }
                              return Array::make(std::move(elements));
                          },
                          [](const Map& value) -> Id {
                              auto dictionary = Dictionary::make();
                              for (const auto& [key, element] : value) {
                                  Id object = element.toObject();
                                  // An empty element is stored as the Null object, which keeps its
                                  // key in the dictionary. The explicit Id gives both arms of the
                                  // conditional one type.
                                  dictionary->setObject(object ? object : Id(Null::null()), key);
                              }
                              return dictionary;
                          },
                          [](const Id& value) -> Id { return value; },
                      },
                      value_);
}

std::optional<std::string> Any::stringValue() const {
    return std::visit(Overloaded{
                          [](std::monostate) -> std::optional<std::string> { return std::nullopt; },
                          [](bool value) -> std::optional<std::string> { return value ? "true" : "false"; },
                          [](std::int64_t value) -> std::optional<std::string> { return std::to_string(value); },
                          [](double value) -> std::optional<std::string> { return floatingText(value); },
                          [](float value) -> std::optional<std::string> { return floatingText(value); },
                          [](const std::string& value) -> std::optional<std::string> { return value; },
                          [](Date value) -> std::optional<std::string> { return iso8601String(value); },
                          [](const List& value) -> std::optional<std::string> {
                              std::string text;
                              for (std::size_t i = 0; i < value.size(); ++i) {
                                  auto part = value[i].stringValue();
                                  // One element without text makes the whole list textless.
                                  // Otherwise the parts are joined flat: [[1, 2], 3] gives "1, 2,
                                  // 3", and an empty list gives an empty string, not nullopt.
                                  if (!part) {
                                      return std::nullopt;
                                  }
                                  text += (i ? ", " : "") + *part;
                              }
                              return text;
                          },
                          [](const Map&) -> std::optional<std::string> { return std::nullopt; },
                          [](const Id& value) -> std::optional<std::string> { return value->stringValue(); },
                      },
                      value_);
}

// Native lists and maps are encodable when their contents are, so empty ones pass, while an empty
// Any fails at any depth. An object is judged by its class alone: its contents are not looked
// into. The generic last lambda takes the remaining native types, as overload resolution prefers
// the exact non-template ones.
bool Any::isEncodable() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [](const List& value) {
                              return std::all_of(value.begin(), value.end(),
                                                 [](const Any& element) { return element.isEncodable(); });
                          },
                          [](const Map& value) {
                              return std::all_of(value.begin(), value.end(),
                                                 [](const auto& entry) { return entry.second.isEncodable(); });
                          },
                          [](const Id& value) {
                              return value->isKindOf(Number::staticClass()) || value->isKindOf(String::staticClass()) ||
                                     value->isKindOf(Boxed<Date>::staticClass());
                          },
                          [](const auto&) { return true; },
                      },
                      value_);
}

bool Any::operator==(const Any& other) const {
    // Values of different alternatives are unequal even when they mean the same: integer 1 differs
    // from double 1.0 and from a Number object holding 1. Matching indices also ensure that
    // other.object() is set whenever object() is.
    if (value_.index() != other.value_.index()) {
        return false;
    }
    if (auto* a = object()) {
        return isEqual(*a, *other.object());
    }
    // Lists and maps compare their elements through this same operator, so objects nested inside
    // them are also compared with isEqual().
    return value_ == other.value_;
}

} // namespace fnd
