#pragma once

// Boxing of the foundation value types, so models can hold them as plain or optional members and archives and
// key-value coding carry them as objects: Date, URL, DateComponents, Calendar, TimeZone, RegularExpression.

#include "foundation/Boxed.h"
#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/DateComponents.h"
#include "foundation/RegularExpression.h"
#include "foundation/TimeZone.h"
#include "foundation/URL.h"

#include <compare>
#include <cstdint>
#include <limits>

namespace fnd {

// What key-value coding gives for a date component that is not set, as the platform does.
inline constexpr std::int64_t dateComponentUndefined = std::numeric_limits<std::int64_t>::max();

template <> struct ValueTraits<Date> {
    static constexpr std::string_view className = "Date";
    static std::size_t hash(const Date& value);
    // "2001-01-01 00:00:00 +0000"
    static std::string description(const Date& value);
    // ISO 8601 in UTC, whole seconds, "Z".
    static std::optional<std::string> stringValue(const Date& value) { return iso8601String(value); }
    static std::partial_ordering compare(const Date& a, const Date& b) { return a <=> b; }
    static void encode(const Date& value, KeyedArchiver& coder);
    static std::optional<Date> decode(KeyedUnarchiver& coder);
};

// A URL archives as its absolute text.
template <> struct ValueTraits<URL> {
    static constexpr std::string_view className = "URL";
    static std::size_t hash(const URL& value) { return value.hash(); }
    static std::string description(const URL& value) { return value.absoluteString(); }
    static void encode(const URL& value, KeyedArchiver& coder);
    static std::optional<URL> decode(KeyedUnarchiver& coder);
};

template <> struct ValueTraits<TimeZone> {
    static constexpr std::string_view className = "TimeZone";
    static std::size_t hash(const TimeZone& value);
    static std::string description(const TimeZone& value) { return value.identifier(); }
    static void encode(const TimeZone& value, KeyedArchiver& coder);
    static std::optional<TimeZone> decode(KeyedUnarchiver& coder);
};

template <> struct ValueTraits<Calendar> {
    static constexpr std::string_view className = "Calendar";
    static std::size_t hash(const Calendar& value);
    static std::string description(const Calendar& value);
    static void encode(const Calendar& value, KeyedArchiver& coder);
    static std::optional<Calendar> decode(KeyedUnarchiver& coder);
};

// Key-value coding reads each field ("hour", "minute", ...), dateComponentUndefined when it is not set.
template <> struct ValueTraits<DateComponents> {
    static constexpr std::string_view className = "DateComponents";
    static std::size_t hash(const DateComponents& value);
    // "{hour: 9, minute: 5}"
    static std::string description(const DateComponents& value);
    // Hour and minute as "%02d:%02d".
    static std::optional<std::string> stringValue(const DateComponents& value);
    static void encode(const DateComponents& value, KeyedArchiver& coder);
    static std::optional<DateComponents> decode(KeyedUnarchiver& coder);
    static void properties(ClassBuilder<Boxed<DateComponents>>& builder);
};

// An expression with its options; equal when both are.
template <> struct ValueTraits<RegularExpression> {
    static constexpr std::string_view className = "RegularExpression";
    static bool equal(const RegularExpression& a, const RegularExpression& b) {
        return a.pattern() == b.pattern() && a.options() == b.options();
    }
    static std::size_t hash(const RegularExpression& value);
    static std::string description(const RegularExpression& value);
    static void encode(const RegularExpression& value, KeyedArchiver& coder);
    static std::optional<RegularExpression> decode(KeyedUnarchiver& coder);
};

} // namespace fnd
