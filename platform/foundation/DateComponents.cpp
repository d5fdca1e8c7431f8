/*
 * Reads and writes the fields of a DateComponents by a Calendar::Component chosen at run time.
 * Both accessors go through one mapping from component to member pointer, so a new field needs its
 * case only there; making a date is left to the calendar the components carry.
 */
#include "foundation/DateComponents.h"

namespace fnd {
namespace {

std::optional<int> DateComponents::*field(Calendar::Component component) {
    switch (component) {
    case Calendar::Component::era:
        return &DateComponents::era;
    case Calendar::Component::year:
        return &DateComponents::year;
    case Calendar::Component::month:
        return &DateComponents::month;
    case Calendar::Component::day:
        return &DateComponents::day;
    case Calendar::Component::hour:
        return &DateComponents::hour;
    case Calendar::Component::minute:
        return &DateComponents::minute;
    case Calendar::Component::second:
        return &DateComponents::second;
    case Calendar::Component::nanosecond:
        return &DateComponents::nanosecond;
    case Calendar::Component::weekday:
        return &DateComponents::weekday;
    }
    // Reached only by a value outside the cases above, which then reads and writes era.
    return &DateComponents::era;
}

} // namespace

std::optional<int> DateComponents::value(Calendar::Component component) const {
    return this->*field(component);
}

void DateComponents::setValue(Calendar::Component component, std::optional<int> value) {
    this->*field(component) = value;
}

std::optional<Date> DateComponents::date() const {
    if (!calendar) {
        return std::nullopt;
    }
    return calendar->date(*this);
}

} // namespace fnd
