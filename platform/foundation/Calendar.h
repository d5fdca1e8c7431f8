#pragma once

#include "foundation/Date.h"
#include "foundation/TimeZone.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

struct DateComponents;
class Locale;

// A calendar system in a time zone. Identifiers are the platform's: "gregorian", "iso8601", "buddhist",
// "japanese", "hebrew", "islamic", "islamic-civil", "islamic-umalqura", "islamic-tbla", "persian", "indian",
// "chinese", "coptic", "ethiopic", "ethiopic-amete-alem", "roc".
class Calendar {
public:
    enum class Component { era, year, month, day, hour, minute, second, nanosecond, weekday };
    struct Impl;

    // In the device's time zone; absent for an identifier that names no calendar.
    static std::optional<Calendar> withIdentifier(std::string_view identifier);
    static Calendar gregorian();
    // The current locale's calendar in the device's time zone.
    static Calendar current();
    // The locale's calendar (its "calendar" keyword, or the region's custom) in the device's time zone.
    static Calendar forLocale(const Locale& locale);

    const std::string& identifier() const { return identifier_; }
    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(TimeZone zone);

    // Months and weekdays count from 1 (Sunday is weekday 1), as on the platform.
    int component(Component component, Date date) const;
    DateComponents dateComponents(std::initializer_list<Component> components, Date date) const;
    // Missing era, year, month and day are the first of each; missing time fields are 0. Fields out of their range
    // roll over (month 13 is January of the next year). The weekday is not used. The components' own calendar is
    // ignored, their time zone is used when they have one.
    std::optional<Date> date(const DateComponents& components) const;
    // Adds each field present, largest first.
    std::optional<Date> dateByAdding(const DateComponents& components, Date date) const;

    bool operator==(const Calendar& other) const;

    const Impl& impl() const { return *impl_; }

private:
    Calendar(std::string identifier, TimeZone zone, std::shared_ptr<const Impl> impl);

    std::string identifier_;
    TimeZone timeZone_;
    std::shared_ptr<const Impl> impl_;
};

} // namespace fnd
