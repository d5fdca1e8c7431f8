#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// A point in time: seconds since the platform's reference date, 2001-01-01 00:00:00 UTC.
class Date {
public:
    // Seconds from 1970-01-01 00:00:00 UTC to the reference date.
    static constexpr double referenceDateSince1970 = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double timeIntervalSinceReferenceDate) : seconds_(timeIntervalSinceReferenceDate) {}

    static Date now();
    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date(seconds - referenceDateSince1970); }

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince1970() const { return seconds_ + referenceDateSince1970; }

    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double seconds_ = 0;
};

// The ISO 8601 internet date-time in UTC, whole seconds, suffix "Z": "2024-03-01T12:30:05Z".
// Fractions of a second are dropped (rounded down).
std::string iso8601String(Date date);

// Reads an ISO 8601 internet date-time without fractional seconds: "Z" or a "+hh:mm"/"-hh:mm" offset.
std::optional<Date> dateFromISO8601(std::string_view text);

} // namespace fnd
