/*
 * Reads typed values out of parsed JSON, where a missing key, a parent that is not an object and a
 * value of the wrong kind all give an empty result instead of an error. The keyed overloads find
 * the member through jsonMember and pass it to the matching check on the value. Readers that
 * return a pointer lend a part of the caller's document, so that document must outlive the pointer
 * and stay unchanged meanwhile.
 */
#pragma once

// Stand-in for the foundation's JSON reading rules until they land; same names and meaning.

#include "foundation/Json.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivant::detail {

inline const fnd::Json* jsonMember(const fnd::Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    // A member holding JSON null is found and gives a non-null pointer; the typed readers then
    // turn it down by its kind.
    return it == object.end() ? nullptr : &*it;
}

inline std::optional<std::int64_t> jsonInteger(const fnd::Json& value) {
    if (value.is_number_integer()) {
        // Tested before the signed read, because 2^63 and above do not fit and would come out as
        // another number.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // A fraction such as 3.5 is refused while 3.0 reads as 3. The upper bound is exclusive
        // because 2^63 is exact as a double but one above the largest int64; casting it would be
        // undefined.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}
inline std::optional<std::int64_t> jsonInteger(const fnd::Json& object, std::string_view key) {
    const fnd::Json* member = jsonMember(object, key);
    return member ? jsonInteger(*member) : std::nullopt;
}

inline std::optional<bool> jsonFlag(const fnd::Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        double d = value.get<double>();
        // The numbers 1 and 0, also written 1.0 and 0.0, count as flags; 2 does not.
        if (d == 1.0 || d == 0.0) {
            return d == 1.0;
        }
    }
    return std::nullopt;
}
inline std::optional<bool> jsonFlag(const fnd::Json& object, std::string_view key) {
    const fnd::Json* member = jsonMember(object, key);
    return member ? jsonFlag(*member) : std::nullopt;
}

inline std::optional<std::string> jsonString(const fnd::Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return std::nullopt;
}
inline std::optional<std::string> jsonString(const fnd::Json& object, std::string_view key) {
    const fnd::Json* member = jsonMember(object, key);
    return member ? jsonString(*member) : std::nullopt;
}

inline const fnd::Json* jsonObject(const fnd::Json& object, std::string_view key) {
    const fnd::Json* member = jsonMember(object, key);
    return member && member->is_object() ? member : nullptr;
}

// An empty array qualifies, and a single element of another kind disqualifies the whole array.
inline bool isArrayOfObjects(const fnd::Json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const auto& element : value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}
inline const fnd::Json* jsonArrayOfObjects(const fnd::Json& object, std::string_view key) {
    const fnd::Json* member = jsonMember(object, key);
    return member && isArrayOfObjects(*member) ? member : nullptr;
}

} // namespace brivant::detail
