#pragma once

#include <chrono>
#include <compare>

namespace fnd {

using TimeInterval = double;

// A point in time: seconds since the reference date 2001-01-01 00:00:00 UTC.
class Date {
public:
    static constexpr TimeInterval timeIntervalBetween1970AndReferenceDate = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(TimeInterval timeIntervalSinceReferenceDate) : interval_(timeIntervalSinceReferenceDate) {}

    static Date now() {
        using namespace std::chrono;
        auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
        return fromTimeIntervalSince1970(since1970);
    }
    static constexpr Date fromTimeIntervalSince1970(TimeInterval interval) {
        return Date(interval - timeIntervalBetween1970AndReferenceDate);
    }

    constexpr TimeInterval timeIntervalSinceReferenceDate() const { return interval_; }
    constexpr TimeInterval timeIntervalSince1970() const { return interval_ + timeIntervalBetween1970AndReferenceDate; }
    constexpr TimeInterval timeIntervalSince(Date other) const { return interval_ - other.interval_; }
    constexpr Date addingTimeInterval(TimeInterval interval) const { return Date(interval_ + interval); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    TimeInterval interval_ = 0;
};

} // namespace fnd
