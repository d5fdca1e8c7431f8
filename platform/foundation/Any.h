#pragma once

#include "foundation/Date.h"
#include "foundation/Object.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace fnd {

// The language's native "any value": absent, a truth value, a 64-bit integer, a double, a float, a text, a date,
// a list, a map from text, or a platform object. It bridges to platform objects as the platform does: a native truth
// value prints "true" where a boxed one prints "1", and casts accept boxed numbers that hold the exact value.
class Any {
public:
    using List = std::vector<Any>;
    using Map = std::map<std::string, Any>;

    Any() = default;
    Any(std::nullopt_t) {}
    Any(bool value) : value_(value) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Any(I value) : value_(static_cast<std::int64_t>(value)) {}
    Any(double value) : value_(value) {}
    Any(float value) : value_(value) {}
    Any(std::string value) : value_(std::move(value)) {}
    Any(const char* value) : value_(std::string(value)) {}
    Any(Date value) : value_(value) {}
    Any(List value) : value_(std::move(value)) {}
    Any(Map value) : value_(std::move(value)) {}
    // An absent object makes an absent value.
    template <class T>
    requires std::derived_from<T, Object> Any(std::shared_ptr<T> object) : value_(fromObject(std::move(object))) {}

    bool hasValue() const { return !std::holds_alternative<std::monostate>(value_); }
    // The stored alternative itself, without bridging.
    template <class T> const T* getIf() const { return std::get_if<T>(&value_); }
    const Id* object() const { return std::get_if<Id>(&value_); }

    // A cast with the platform's bridging: exact values only (a boxed 1 is a truth value, a boxed 1.5 is no
    // integer, a native integer is no double); texts from String objects; lists and maps from Array and
    // Dictionary objects (elements stay objects); any value as an object.
    template <class T> std::optional<T> as() const;

    // The platform object for this value: Numbers, Strings, Dates, Arrays (absent elements become Null),
    // Dictionaries.
    Id toObject() const;
    // The text form used in templates: texts as they are, truth values "true"/"false", integers in decimal,
    // doubles and floats as the shortest text that reads back (with ".0" when whole), dates in ISO 8601 UTC
    // ("2024-03-01T12:30:05Z"), lists of convertible
    // values joined by ", ", objects by their own text form. Absent for maps, absent values and other objects.
    std::optional<std::string> stringValue() const;
    // Whether the value can be encoded and decoded: native scalars, texts and dates, lists and maps of them, and
    // the Number, String and Date objects that bridge to them.
    bool isEncodable() const;

    // Structural equality; objects compare with isEqual.
    bool operator==(const Any& other) const;

private:
    using Value = std::variant<std::monostate, bool, std::int64_t, double, float, std::string, Date, List, Map, Id>;

    static Value fromObject(Id object) { return object ? Value(std::move(object)) : Value(); }
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<float> asFloat() const;
    std::optional<std::string> asString() const;
    std::optional<Date> asDate() const;
    std::optional<List> asList() const;
    std::optional<Map> asMap() const;

    Value value_;
};

template <class T> std::optional<T> Any::as() const {
    if constexpr (std::same_as<T, bool>) {
        return asBool();
    } else if constexpr (std::integral<T>) {
        auto value = asInteger();
        if (!value || !std::in_range<T>(*value)) {
            return std::nullopt;
        }
        return static_cast<T>(*value);
    } else if constexpr (std::same_as<T, double>) {
        return asDouble();
    } else if constexpr (std::same_as<T, float>) {
        return asFloat();
    } else if constexpr (std::same_as<T, std::string>) {
        return asString();
    } else if constexpr (std::same_as<T, Date>) {
        return asDate();
    } else if constexpr (std::same_as<T, List>) {
        return asList();
    } else if constexpr (std::same_as<T, Map>) {
        return asMap();
    } else if constexpr (std::same_as<T, Id>) {
        Id object = toObject();
        return object ? std::optional<Id>(object) : std::nullopt;
    } else {
        using Element = typename T::element_type;
        auto typed = std::dynamic_pointer_cast<Element>(toObject());
        return typed ? std::optional<T>(typed) : std::nullopt;
    }
}

} // namespace fnd
