#include "foundation/Json.h"

#include <cmath>

#include <fmt/format.h>

namespace fnd {

std::optional<std::int64_t> jsonInteger(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    case Json::value_t::number_float: {
        double number = value.get<double>();
        // 2^63 itself is out of range; every double below it in magnitude converts without overflow.
        if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> jsonNumber(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.get<double>();
}

std::optional<bool> jsonBoolean(const Json& value) {
    if (!value.is_boolean()) {
        return std::nullopt;
    }
    return value.get<bool>();
}

std::optional<bool> jsonFlag(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (auto number = jsonNumber(value); number && (*number == 0 || *number == 1)) {
        return *number == 1;
    }
    return std::nullopt;
}

std::optional<std::string> jsonString(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

namespace {
template <class Reader> auto readMember(const Json& object, std::string_view key, Reader reader) {
    const Json* member = jsonMember(object, key);
    return member ? reader(*member) : decltype(reader(*member))();
}
} // namespace

std::optional<std::int64_t> jsonInteger(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonInteger(v); });
}
std::optional<double> jsonNumber(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonNumber(v); });
}
std::optional<bool> jsonBoolean(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonBoolean(v); });
}
std::optional<bool> jsonFlag(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonFlag(v); });
}
std::optional<std::string> jsonString(const Json& object, std::string_view key) {
    return readMember(object, key, [](const Json& v) { return jsonString(v); });
}

const Json* jsonObject(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member && member->is_object() ? member : nullptr;
}

bool isArrayOfObjects(const Json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const Json& element : value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}

const Json* jsonArrayOfObjects(const Json& object, std::string_view key) {
    const Json* member = jsonMember(object, key);
    return member && isArrayOfObjects(*member) ? member : nullptr;
}

namespace {

// The platform's reader refuses deeper text. The readers of the values recurse, so this also keeps a hostile text
// from exhausting the stack. Exact for valid JSON; text that is not JSON fails to parse anyway.
constexpr int maximumNesting = 512;

bool nestsTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumNesting) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::expected<Json, Error> jsonRead(std::string_view text) {
    if (nestsTooDeeply(text)) {
        return std::unexpected(
            CocoaError::make(CocoaError::propertyListReadCorrupt, "too many nested arrays or objects"));
    }
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // A number too large for a double is reported as out of range, not as a parse error.
        return std::unexpected(CocoaError::make(CocoaError::propertyListReadCorrupt, error.what()));
    }
}

std::expected<Json, Error> jsonRead(const Data& data) {
    return jsonRead(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::optional<double> firstNonFiniteNumber(const Json& value) {
    if (value.is_number_float()) {
        double number = value.get<double>();
        return std::isfinite(number) ? std::nullopt : std::optional(number);
    }
    if (value.is_structured()) {
        for (const Json& element : value) {
            if (auto found = firstNonFiniteNumber(element)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::expected<std::string, Error> jsonWrite(const Json& value) {
    if (auto number = firstNonFiniteNumber(value)) {
        return std::unexpected(CocoaError::make(CocoaError::coderInvalidValue,
                                                fmt::format("Invalid number value ({}) in JSON write", *number)));
    }
    try {
        return value.dump();
    } catch (const Json::type_error& error) {
        return std::unexpected(CocoaError::make(CocoaError::coderInvalidValue, error.what()));
    }
}

std::expected<Data, Error> jsonWriteData(const Json& value) {
    auto text = jsonWrite(value);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return dataFromString(*text);
}

} // namespace fnd
