#pragma once

#include "foundation/Date.h"
#include "foundation/TimeZone.h"

#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// The internet date-time form of ISO 8601 (RFC 3339) to the whole second: "2024-03-05T14:07:09Z", or with the zone's
// offset "+01:00" when the formatter's zone is not GMT. Reading takes "Z" or a signed hours:minutes offset; a text
// without a time or with fractional seconds does not read. Dates are proleptic Gregorian.
class ISO8601DateFormatter {
public:
    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }

    // The empty text for a date that is not finite or lies millions of years away.
    std::string string(Date date) const;
    std::optional<Date> date(std::string_view text) const;

private:
    TimeZone timeZone_ = TimeZone::gmt();
};

} // namespace fnd
