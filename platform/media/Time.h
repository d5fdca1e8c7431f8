#pragma once

#include <cstdint>

namespace media {

// A media time as a rational number of seconds (value / timescale), or the invalid time that stands for none.
struct Time {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    bool valid = false;

    static Time make(std::int64_t value, std::int32_t timescale);
    // Rounded to the nearest unit of the timescale.
    static Time makeWithSeconds(double seconds, std::int32_t preferredTimescale);
    static Time invalid() { return Time{}; }
    static Time zero() { return make(0, 1); }

    bool isValid() const { return valid && timescale > 0; }
    // Not a number for the invalid time.
    double seconds() const;

    // Times that name the same instant are equal, whatever their timescales; invalid times equal each other.
    bool operator==(const Time& other) const;
};

} // namespace media
