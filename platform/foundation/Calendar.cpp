/*
 * Splits dates into calendar fields, builds dates from fields and does calendar arithmetic on top
 * of ICU. An ICU calendar is made for a locale and then held as a shared constant; the date
 * operations clone it, set the clone and read the result, so copies of a Calendar can share one
 * ICU object. Field names and the month base are translated on the way in and out. Nanoseconds
 * travel beside ICU as seconds, because its fields stop at milliseconds.
 */
#include "foundation/Calendar.h"

#include "foundation/DateComponents.h"
#include "foundation/IcuSupport.h"
#include "foundation/Locale.h"

#include <cmath>

namespace fnd {
namespace {

using Component = Calendar::Component;

// Largest first: the order in which fields are added.
constexpr Component settableComponents[] = {Component::era,  Component::year,   Component::month, Component::day,
                                            Component::hour, Component::minute, Component::second};

// Callers here do not pass nanosecond: component() answers it first and settableComponents omits
// it. The final return only gives that case a value.
UCalendarDateFields icuField(Component component) {
    switch (component) {
    case Component::era:
        return UCAL_ERA;
    case Component::year:
        return UCAL_YEAR;
    case Component::month:
        return UCAL_MONTH;
    case Component::day:
        return UCAL_DATE;
    case Component::hour:
        return UCAL_HOUR_OF_DAY;
    case Component::minute:
        return UCAL_MINUTE;
    case Component::second:
        return UCAL_SECOND;
    case Component::weekday:
        return UCAL_DAY_OF_WEEK;
    case Component::nanosecond:
        break;
    }
    return UCAL_MILLISECOND;
}

// ICU counts months from 0, the platform from 1.
int fromIcu(Component component, int value) {
    return component == Component::month ? value + 1 : value;
}
int toIcu(Component component, int value) {
    return component == Component::month ? value - 1 : value;
}

std::unique_ptr<icu::Calendar> makeIcuCalendar(const icu::Locale& locale, const TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance() takes ownership of the zone it is given, hence the clone; the TimeZone
    // keeps its own.
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone.impl().zone->clone(), locale, status));
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

// ICU keeps milliseconds; the rest of a second below them comes from the date itself.
int nanosecondOf(Date date) {
    const double seconds = date.timeIntervalSince1970();
    const double fraction = seconds - std::floor(seconds);
    // A fraction of 0.9999999999 rounds to 1,000,000,000, one past the range, so the result is
    // capped. Because of floor(), dates before 1970 work too: -0.25 s leaves a fraction of 0.75,
    // giving 750,000,000.
    return static_cast<int>(std::min(999'999'999.0, std::round(fraction * 1e9)));
}

std::optional<Date> timeOf(const icu::Calendar& calendar, double extraSeconds) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Date(icusupport::fromUDate(millis).timeIntervalSinceReferenceDate() + extraSeconds);
}

} // namespace

Calendar::Calendar(std::string identifier, TimeZone zone, std::shared_ptr<const Impl> impl)
    : identifier_(std::move(identifier)), timeZone_(std::move(zone)), impl_(std::move(impl)) {}

std::optional<Calendar> Calendar::withIdentifier(std::string_view identifier) {
    auto calendar = forLocale(Locale("en@calendar=" + std::string(identifier)));
    // ICU falls back to another calendar for an unknown keyword instead of failing, so the name is
    // checked by comparing what was made with what was asked for.
    if (calendar.identifier() != identifier) {
        return std::nullopt;
    }
    return calendar;
}

Calendar Calendar::gregorian() {
    return *withIdentifier("gregorian");
}

Calendar Calendar::current() {
    return forLocale(Locale::current());
}

Calendar Calendar::forLocale(const Locale& locale) {
    const auto zone = TimeZone::system();
    const auto icuLocale = icusupport::icuLocale(locale.identifier());
    auto calendar = makeIcuCalendar(icuLocale, zone);
    if (calendar == nullptr) {
        calendar = makeIcuCalendar(icu::Locale::getRoot(), zone);
    }
    // ICU makes the ISO 8601 calendar as a Gregorian one that starts weeks on Monday.
    std::string identifier = calendar->getType();
    UErrorCode status = U_ZERO_ERROR;
    // The status needs no check: a locale without the keyword does not yield "iso8601", and ICU's
    // own type name stands.
    if (icuLocale.getUnicodeKeywordValue<std::string>("ca", status) == "iso8601") {
        identifier = "iso8601";
    }
    return Calendar(std::move(identifier), zone, std::make_shared<const Impl>(Impl{std::move(calendar)}));
}

void Calendar::setTimeZone(TimeZone zone) {
    // Other copies of this Calendar may share impl_, so the zone is changed on a clone that then
    // replaces it. The zone is moved into timeZone_ last, since the clone still reads it.
    auto calendar = impl_->clone();
    calendar->setTimeZone(*zone.impl().zone);
    impl_ = std::make_shared<const Impl>(Impl{std::move(calendar)});
    timeZone_ = std::move(zone);
}

int Calendar::component(Component component, Date date) const {
    if (component == Component::nanosecond) {
        return nanosecondOf(date);
    }
    auto calendar = impl_->clone();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icusupport::toUDate(date), status);
    const int value = calendar->get(icuField(component), status);
    return U_SUCCESS(status) ? fromIcu(component, value) : 0;
}

DateComponents Calendar::dateComponents(std::initializer_list<Component> components, Date date) const {
    DateComponents result;
    for (Component component : components) {
        result.setValue(component, this->component(component, date));
    }
    return result;
}

std::optional<Date> Calendar::date(const DateComponents& components) const {
    auto calendar = impl_->clone();
    calendar->clear();
    if (components.timeZone) {
        calendar->setTimeZone(*components.timeZone->impl().zone);
    }
    for (Component component : settableComponents) {
        auto value = components.value(component);
        // After clear(), ICU would take a missing Gregorian year as 1970; year, month and day
        // therefore default to 1. Month 13 becomes ICU's 12, which its lenient calculation rolls
        // into January of the next year.
        if (!value && (component == Component::year || component == Component::month || component == Component::day)) {
            value = 1;
        }
        if (value) {
            calendar->set(icuField(component), toIcu(component, *value));
        }
    }
    return timeOf(*calendar, components.nanosecond.value_or(0) / 1e9);
}

std::optional<Date> Calendar::dateByAdding(const DateComponents& components, Date date) const {
    auto calendar = impl_->clone();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(icusupport::toUDate(date), status);
    for (Component component : settableComponents) {
        if (auto value = components.value(component)) {
            // Amounts are differences, so toIcu() is not applied. Order matters because ICU pins
            // the day after a month step: 30 January 2023 plus one month and one day gives 28
            // February, then 1 March, while adding the day first would end on 28 February.
            calendar->add(icuField(component), *value, status);
        }
    }
    // ICU calls do nothing once the status holds an error, so one check covers the whole loop.
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return timeOf(*calendar, components.nanosecond.value_or(0) / 1e9);
}

// Locale settings inside impl_, such as the first day of the week, take no part.
bool Calendar::operator==(const Calendar& other) const {
    return identifier_ == other.identifier_ && timeZone_ == other.timeZone_;
}

} // namespace fnd
