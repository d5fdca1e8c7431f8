#pragma once

#include "foundation/Date.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// A time zone: a region's rules ("Europe/Berlin") or a fixed offset from GMT ("GMT+0100").
class TimeZone {
public:
    struct Impl;

    // Absent for a name that no zone has.
    static std::optional<TimeZone> withIdentifier(std::string_view identifier);
    // A fixed zone; the seconds are truncated toward zero. Absent beyond 18 hours either side, or for NaN.
    static std::optional<TimeZone> withSecondsFromGMT(double seconds);
    static TimeZone gmt();
    // The device's zone: the host's, unless hosts or tests have set another.
    static TimeZone system();
    static void setSystemOverride(std::optional<TimeZone> zone);

    const std::string& identifier() const { return identifier_; }
    int secondsFromGMT(Date date) const;
    int secondsFromGMT() const { return secondsFromGMT(Date::now()); }

    // Same identifier and same rules.
    bool operator==(const TimeZone& other) const;

    const Impl& impl() const { return *impl_; }

private:
    explicit TimeZone(std::shared_ptr<const Impl> impl);

    std::string identifier_;
    std::shared_ptr<const Impl> impl_;
};

} // namespace fnd
