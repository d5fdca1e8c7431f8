/*
 * Reads the clock and converts dates to and from ISO 8601 text. Both directions work in whole
 * seconds since 1970 and use the chrono calendar types for the day, with plain arithmetic for the
 * time of day. The Date helpers shift between 1970 and the reference date that Date stores.
 */
#include "foundation/Date.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace fnd {
namespace {
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) {
        return false;
    }
    // Checked by hand because from_chars would accept a leading minus sign and stop quietly at the
    // first non-digit, so "-1" or "1x" could pass as a two-digit field.
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return std::from_chars(text.data() + at, text.data() + at + count, out).ec == std::errc();
}
} // namespace

Date Date::now() {
    using namespace std::chrono;
    double since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
    return fromTimeIntervalSince1970(since1970);
}

std::string iso8601String(Date date) {
    using namespace std::chrono;
    // Keeps the conversion defined for NaN and far-off dates: the text stays within years 0001...9999.
    constexpr double earliest = -62135596800.0; // 0001-01-01T00:00:00Z
    constexpr double latest = 253402300799.0;   // 9999-12-31T23:59:59Z
    double since1970 = date.timeIntervalSince1970();
    // Must come before the clamp, which lets NaN through to the integer cast; NaN prints as
    // 2001-01-01T00:00:00Z.
    if (std::isnan(since1970)) {
        since1970 = Date::referenceDateSince1970;
    }
    // Clamping first keeps the cast in range. Floor rather than truncation matters before 1970:
    // -0.5 becomes -1, giving 1969-12-31T23:59:59Z.
    auto total = static_cast<long long>(std::floor(std::clamp(since1970, earliest, latest)));
    // Rounding down to the day keeps secondsOfDay within 0 to 86399: a total of -1 falls on day
    // -1, with -1 + 86400 = 86399 seconds left.
    auto days = sys_days(floor<std::chrono::days>(sys_seconds(seconds(total))));
    year_month_day ymd(days);
    long long secondsOfDay = total - duration_cast<seconds>(days.time_since_epoch()).count();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secondsOfDay / 3600,
                       secondsOfDay / 60 % 60, secondsOfDay % 60);
}

std::optional<Date> dateFromISO8601(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss then Z or ±hh:mm
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test runs first, so the fixed positions below are in bounds; 20 is the 19
    // characters of date and time plus at least one for the zone.
    if (text.size() < 20 || !readDigits(text, 0, 4, year) || text[4] != '-' || !readDigits(text, 5, 2, month) ||
        text[7] != '-' || !readDigits(text, 8, 2, day) || text[10] != 'T' || !readDigits(text, 11, 2, hour) ||
        text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' || !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    std::string_view zone = text.substr(19);
    if (zone != "Z") {
        int offsetHours = 0, offsetMinutes = 0;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !readDigits(zone, 1, 2, offsetHours) ||
            zone[3] != ':' || !readDigits(zone, 4, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        // The sign covers hours and minutes together: "-03:30" gives -12600.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone[0] == '-' ? -1 : 1);
    }
    using namespace std::chrono;
    year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                       std::chrono::day(static_cast<unsigned>(day))};
    // ok() refuses days the month lacks, such as February 30, before the day count is taken. Leap
    // seconds (":60") and hour 24 are refused too.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // The LL factor makes the sum 64-bit. The offset is then subtracted, since local time ahead of
    // UTC means an earlier instant: 12:00:00+02:00 is 10:00:00Z.
    auto since1970 = sys_days(ymd).time_since_epoch().count() * 86400LL + hour * 3600 + minute * 60 + second;
    return Date::fromTimeIntervalSince1970(static_cast<double>(since1970 - offsetSeconds));
}

} // namespace fnd
