/*
 * Writes and reads date-times with integer arithmetic on days since 1970. Writing floors the date
 * to whole seconds, shifts it by the zone's offset and splits it into a day and a second of the
 * day. Reading moves one shared position through the fixed-width fields, checks their ranges and
 * takes the offset off again.
 */
#include "foundation/ISO8601DateFormatter.h"

#include <cmath>
#include <cstdint>
#include <fmt/format.h>

namespace fnd {
namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil calendar algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March here, which puts the leap day last; January and February belong
    // to the year before.
    year -= month <= 2 ? 1 : 0;
    // Integer division truncates towards zero, so negative years are shifted to round down: -1
    // gives era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // The fraction gives the days before a month counted from March: for April, (153 * 1 + 2) / 5
    // = 31.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4 and the day of the era 135080, and 4 * 146097 + 135080 - 719468
    // is 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Leap days are taken out before dividing by 365. The era's last day, 146096, gives (146096 -
    // 100 + 4 - 1) / 365 = 399 rather than 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula above: day 31 counted from 1 March gives 157 / 153 = 1, which is
    // April, and the next line makes it the 1st.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table and must be 1 to 12; date() tests that earlier in the same
// condition.
unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads `count` ASCII digits at `position`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
    if (position + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    // The position moves only when the whole field was read.
    position += count;
    return value;
}

bool literal(std::string_view text, std::size_t& position, char expected) {
    if (position < text.size() && text[position] == expected) {
        ++position;
        return true;
    }
    return false;
}

} // namespace

std::string ISO8601DateFormatter::string(Date date) const {
    // The negated comparison also catches NaN, and the bound keeps the conversion to 64 bits in
    // range.
    if (!(std::fabs(date.timeIntervalSince1970()) < 1e14)) {
        return {};
    }
    const auto wholeSeconds = static_cast<std::int64_t>(std::floor(date.timeIntervalSince1970()));
    const int offset = timeZone_.secondsFromGMT(date);
    const std::int64_t local = wholeSeconds + offset;
    // Rounds down as well: local second -1 falls on day -1 at second 86399, which is 23:59:59.
    const std::int64_t days = (local >= 0 ? local : local - (secondsPerDay - 1)) / secondsPerDay;
    const std::int64_t secondOfDay = local - days * secondsPerDay;
    const Civil civil = civilFromDays(days);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", civil.year, civil.month, civil.day,
                                   secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    if (offset == 0) {
        text += 'Z';
    } else {
        const int minutes = std::abs(offset) / 60;
        text += fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return text;
}

std::optional<Date> ISO8601DateFormatter::date(std::string_view text) const {
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    const bool dash1 = literal(text, at, '-');
    const auto month = digits(text, at, 2);
    const bool dash2 = literal(text, at, '-');
    const auto day = digits(text, at, 2);
    const bool t = literal(text, at, 'T');
    const auto hour = digits(text, at, 2);
    const bool colon1 = literal(text, at, ':');
    const auto minute = digits(text, at, 2);
    const bool colon2 = literal(text, at, ':');
    const auto second = digits(text, at, 2);
    // Fields after a failed one were read from the wrong place, which does no harm because one
    // failure rejects the text.
    if (!year || !dash1 || !month || !dash2 || !day || !t || !hour || !colon1 || !minute || !colon2 || !second) {
        return std::nullopt;
    }
    if (*month < 1 || *month > 12 || *day < 1 || static_cast<unsigned>(*day) > daysInMonth(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    int offset = 0;
    if (!literal(text, at, 'Z')) {
        // The sign is noted before literal() steps over it.
        const bool negative = at < text.size() && text[at] == '-';
        if (!literal(text, at, '+') && !literal(text, at, '-')) {
            return std::nullopt;
        }
        const auto offsetHours = digits(text, at, 2);
        const bool colon3 = literal(text, at, ':');
        const auto offsetMinutes = digits(text, at, 2);
        if (!offsetHours || !colon3 || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) {
            return std::nullopt;
        }
        offset = (negative ? -1 : 1) * (*offsetHours * 3600 + *offsetMinutes * 60);
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // Local time is ahead of GMT by the offset, so 14:07:09+01:00 becomes 13:07:09 GMT.
    const std::int64_t seconds = days * secondsPerDay + *hour * 3600 + *minute * 60 + *second - offset;
    return Date::fromTimeIntervalSince1970(static_cast<double>(seconds));
}

} // namespace fnd
