/*
 * Builds the answer formats for a time of day and for a date, checks a date format's limits, and
 * turns picked dates into answers and answers into text. PLQAnswerFormat's factories go through
 * the two create functions; for dates, create fills the fields and then validates them. The style
 * decides the rest: with PLQDateAnswerStyle::Date, currentCalendar and resultDateFormatter both
 * work in GMT and answerDateFromPickedDate cuts a moment to the start of its day, so default,
 * limits, answers and written text agree on one day. With a time, moments pass through unchanged.
 */
#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Calendar.h"
#include "foundation/DateComponents.h"
#include "foundation/Exception.h"
#include "foundation/TimeZone.h"
#include "foundation/ValueObjects.h"

namespace pollaris {

namespace {
// Marked noreturn, so a check that calls it ends there.
[[noreturn]] void raiseInvalid(const char* reason) {
    fnd::Exception::raise(fnd::ExceptionName::invalidArgument, reason);
}
} // namespace

// Time of day

void PLQTimeOfDayAnswerFormat::describe(fnd::ClassBuilder<PLQTimeOfDayAnswerFormat>& c) {
    c.name("PLQTimeOfDayAnswerFormat")
        .property("defaultComponents", &PLQTimeOfDayAnswerFormat::defaultComponents_)
        .property("minuteInterval", &PLQTimeOfDayAnswerFormat::minuteInterval);
}

// The components are stored as given and first read by pickerDefaultDate; without them the picker
// starts at the present time.
std::shared_ptr<PLQTimeOfDayAnswerFormat>
PLQTimeOfDayAnswerFormat::create(std::optional<fnd::DateComponents> defaultComponents) {
    auto format = std::make_shared<PLQTimeOfDayAnswerFormat>();
    format->defaultComponents_ = std::move(defaultComponents);
    return format;
}

std::optional<fnd::Date> PLQTimeOfDayAnswerFormat::pickerDefaultDate() const {
    if (defaultComponents_) {
        return PLQTimeOfDayDateFromComponents(*defaultComponents_);
    }
    // Hour and minute are read in the user's current calendar, so at 14:35 on the user's clock the
    // components are 14:35, with no day and no seconds.
    auto components = fnd::Calendar::current().dateComponents(
        {fnd::Calendar::Component::hour, fnd::Calendar::Component::minute}, fnd::Date::now());
    // date() resolves the components through the calendar they carry. Setting the reference
    // calendar here puts the time on that calendar's day instead of today.
    components.calendar = PLQTimeOfDayReferenceCalendar();
    return components.date();
}

const fnd::Class& PLQTimeOfDayAnswerFormat::questionResultClass() const {
    return PLQTimeOfDayQuestionResult::staticClass();
}

// A null answer fails the cast just as one of another type does, and gives no text.
std::optional<std::string> PLQTimeOfDayAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    auto components = std::dynamic_pointer_cast<fnd::Boxed<fnd::DateComponents>>(answer);
    return components ? std::optional<std::string>(PLQTimeOfDayStringFromComponents(components->value()))
                      : std::nullopt;
}

// Date

void PLQDateAnswerFormat::describe(fnd::ClassBuilder<PLQDateAnswerFormat>& c) {
    // The class has no default constructor, so the factory passes Blank. An object made this way
    // starts with date and time and no limits and has not been through create, so
    // validateParameters has not run on it.
    c.name("PLQDateAnswerFormat")
        .factory([] { return std::make_shared<PLQDateAnswerFormat>(Blank{}); })
        .property("style", &PLQDateAnswerFormat::style_)
        .property("minimumDate", &PLQDateAnswerFormat::minimumDate_)
        .property("maximumDate", &PLQDateAnswerFormat::maximumDate_)
        .property("defaultDate", &PLQDateAnswerFormat::defaultDate_)
        .property("calendar", &PLQDateAnswerFormat::calendar_)
        .property("minuteInterval", &PLQDateAnswerFormat::minuteInterval);
}

// Validation comes last because it compares the fields with each other. When it raises, the caller
// gets no format.
std::shared_ptr<PLQDateAnswerFormat> PLQDateAnswerFormat::create(PLQDateAnswerStyle style,
                                                                 std::optional<fnd::Date> defaultDate,
                                                                 std::optional<fnd::Date> minimumDate,
                                                                 std::optional<fnd::Date> maximumDate,
                                                                 std::optional<fnd::Calendar> calendar) {
    auto format = std::make_shared<PLQDateAnswerFormat>(Blank{});
    format->style_ = style;
    format->defaultDate_ = defaultDate;
    format->minimumDate_ = minimumDate;
    format->maximumDate_ = maximumDate;
    format->calendar_ = std::move(calendar);
    format->validateParameters();
    return format;
}

std::shared_ptr<PLQDateAnswerFormat> PLQDateAnswerFormat::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

// Compares exact moments, before they are cut to days, and skips a check when one of its two dates
// is absent. Equal dates pass: a minimum, maximum and default of the same moment are accepted,
// while a default one second before the minimum raises.
void PLQDateAnswerFormat::validateParameters() const {
    Subclass::validateParameters();
    if (minimumDate_ && maximumDate_ && *minimumDate_ > *maximumDate_) {
        raiseInvalid("Minimum date should be before the maximum date");
    }
    if (defaultDate_ && minimumDate_ && *defaultDate_ < *minimumDate_) {
        raiseInvalid("Default date should not be less than the minumum date");
    }
    if (defaultDate_ && maximumDate_ && *defaultDate_ > *maximumDate_) {
        raiseInvalid("Default date should not be more than the maximum date");
    }
}

PLQQuestionType PLQDateAnswerFormat::questionType() const {
    return style_ == PLQDateAnswerStyle::DateAndTime ? PLQQuestionType::DateAndTime : PLQQuestionType::Date;
}

const fnd::Class& PLQDateAnswerFormat::questionResultClass() const {
    return PLQDateQuestionResult::staticClass();
}

// A given calendar's own time zone counts for date and time but is replaced by GMT for a date
// alone. The zone is set on the local calendar, not on calendar_.
fnd::Calendar PLQDateAnswerFormat::currentCalendar() const {
    fnd::Calendar calendar = calendar_ ? *calendar_ : fnd::Calendar::current();
    if (style_ == PLQDateAnswerStyle::Date) {
        calendar.setTimeZone(fnd::TimeZone::gmt());
    }
    return calendar;
}

fnd::DateFormatter PLQDateAnswerFormat::resultDateFormatter() const {
    fnd::DateFormatter formatter =
        questionType() == PLQQuestionType::DateAndTime ? PLQResultDateTimeFormatter() : PLQResultDateFormatter();
    // The format's own calendar has no part in the text, so stored results read alike on every
    // device: a format with the Buddhist calendar still writes 2024, not 2567.
    fnd::Calendar gregorian = fnd::Calendar::gregorian();
    // Formatter and calendar get the same zone. An answer of 10 March 00:00 GMT written in a zone
    // five hours behind would come out as 9 March.
    if (style_ == PLQDateAnswerStyle::Date) {
        gregorian.setTimeZone(fnd::TimeZone::gmt());
        formatter.setTimeZone(fnd::TimeZone::gmt());
    }
    formatter.setCalendar(gregorian);
    return formatter;
}

// For a date alone, 10 March 18:45 GMT becomes 10 March 00:00 GMT. The start of a day gives
// itself, so cutting a date twice does no harm.
fnd::Date PLQDateAnswerFormat::answerDateFromPickedDate(fnd::Date picked) const {
    if (style_ != PLQDateAnswerStyle::Date) {
        return picked;
    }
    const fnd::Calendar calendar = currentCalendar();
    // The era belongs to the day: in the Japanese calendar the same year number occurs in several
    // eras, and without the era the date could land in another one.
    auto day = calendar.dateComponents({fnd::Calendar::Component::era, fnd::Calendar::Component::year,
                                        fnd::Calendar::Component::month, fnd::Calendar::Component::day},
                                       picked);
    return calendar.date(day).value_or(picked);
}

// Limits are cut like answers. A minimum of 10 March 15:00 left as it is would shut out the answer
// for 10 March, which is 00:00.
std::optional<fnd::Date> PLQDateAnswerFormat::pickerMinimumDate() const {
    return minimumDate_ ? std::optional(answerDateFromPickedDate(*minimumDate_)) : std::nullopt;
}

std::optional<fnd::Date> PLQDateAnswerFormat::pickerMaximumDate() const {
    return maximumDate_ ? std::optional(answerDateFromPickedDate(*maximumDate_)) : std::nullopt;
}

std::string PLQDateAnswerFormat::stringFromDate(fnd::Date date) const {
    return resultDateFormatter().string(date);
}

// Reads with the same formatter that stringFromDate writes with, so the text of a date alone comes
// back as the start of its GMT day. Text the formatter cannot read gives none.
std::optional<fnd::Date> PLQDateAnswerFormat::dateFromString(std::string_view text) const {
    return resultDateFormatter().date(text);
}

fnd::Date PLQDateAnswerFormat::pickerDefaultDate() const {
    if (defaultDate_) {
        return answerDateFromPickedDate(*defaultDate_);
    }
    const fnd::Date now = fnd::Date::now();
    if (style_ != PLQDateAnswerStyle::Date) {
        return now;
    }
    // Today is the day of the user's own time zone, kept as that day.
    fnd::Calendar local = currentCalendar();
    // At 23:30 on 10 March, five hours behind GMT, it is already 04:30 on 11 March in GMT. Reading
    // the day in the system zone gives 10 March; cutting now in GMT would offer tomorrow.
    local.setTimeZone(fnd::TimeZone::system());
    auto today = local.dateComponents({fnd::Calendar::Component::era, fnd::Calendar::Component::year,
                                       fnd::Calendar::Component::month, fnd::Calendar::Component::day},
                                      now);
    // Components that carry a zone are resolved in that zone. Without one, the calendar's GMT
    // applies and 10 March becomes 10 March 00:00 GMT rather than 05:00.
    today.timeZone.reset();
    return currentCalendar().date(today).value_or(now);
}

std::optional<std::string> PLQDateAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    auto date = std::dynamic_pointer_cast<fnd::Boxed<fnd::Date>>(answer);
    return date ? std::optional<std::string>(stringFromDate(date->value())) : std::nullopt;
}

// Factories

std::shared_ptr<PLQTimeOfDayAnswerFormat> PLQAnswerFormat::timeOfDayAnswerFormat() {
    return PLQTimeOfDayAnswerFormat::create();
}

// Empty components give the same format as timeOfDayAnswerFormat.
std::shared_ptr<PLQTimeOfDayAnswerFormat> PLQAnswerFormat::timeOfDayAnswerFormatWithDefaultComponents(
    const std::optional<fnd::DateComponents>& defaultComponents) {
    return PLQTimeOfDayAnswerFormat::create(defaultComponents);
}

std::shared_ptr<PLQDateAnswerFormat> PLQAnswerFormat::dateTimeAnswerFormat() {
    return PLQDateAnswerFormat::create(PLQDateAnswerStyle::DateAndTime);
}

// Default, minimum and maximum share one type, so a swap in their order compiles without
// complaint; keep the order of create, with the default first.
std::shared_ptr<PLQDateAnswerFormat> PLQAnswerFormat::dateTimeAnswerFormatWithDefaultDate(
    std::optional<fnd::Date> defaultDate, std::optional<fnd::Date> minimumDate, std::optional<fnd::Date> maximumDate,
    std::optional<fnd::Calendar> calendar) {
    return PLQDateAnswerFormat::create(PLQDateAnswerStyle::DateAndTime, defaultDate, minimumDate, maximumDate,
                                       std::move(calendar));
}

// With no dates given, the limit checks in create have nothing to compare and the format is
// unbounded.
std::shared_ptr<PLQDateAnswerFormat> PLQAnswerFormat::dateAnswerFormat() {
    return PLQDateAnswerFormat::create(PLQDateAnswerStyle::Date);
}

std::shared_ptr<PLQDateAnswerFormat> PLQAnswerFormat::dateAnswerFormatWithDefaultDate(
    std::optional<fnd::Date> defaultDate, std::optional<fnd::Date> minimumDate, std::optional<fnd::Date> maximumDate,
    std::optional<fnd::Calendar> calendar) {
    return PLQDateAnswerFormat::create(PLQDateAnswerStyle::Date, defaultDate, minimumDate, maximumDate,
                                       std::move(calendar));
}

} // namespace pollaris
