/*
 * Builds and compares rational times; both makers turn a timescale of zero or less, or seconds
 * that are not finite, into the invalid time.
 */
#include "media/Time.h"

#include <cmath>
#include <limits>

namespace media {

Time Time::make(std::int64_t value, std::int32_t timescale) {
    if (timescale <= 0) {
        return invalid();
    }
    return Time{value, timescale, true};
}

Time Time::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
    if (!std::isfinite(seconds) || preferredTimescale <= 0) {
        return invalid();
    }
    return make(std::llround(seconds * preferredTimescale), preferredTimescale);
}

double Time::seconds() const {
    return isValid() ? double(value) / double(timescale) : std::numeric_limits<double>::quiet_NaN();
}

bool Time::operator==(const Time& other) const {
    if (!isValid() || !other.isValid()) {
        return isValid() == other.isValid();
    }
    // Cross-multiplying compares without division: 1/2 and 300/600 both give 600. Products past 64
    // bits fall back to comparing seconds as doubles, which can round.
    std::int64_t left = 0, right = 0;
    if (__builtin_mul_overflow(value, std::int64_t(other.timescale), &left) ||
        __builtin_mul_overflow(other.value, std::int64_t(timescale), &right)) {
        return seconds() == other.seconds();
    }
    return left == right;
}

} // namespace media
