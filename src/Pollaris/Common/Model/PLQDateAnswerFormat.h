#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "foundation/DateFormatter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pollaris {

// A time of day, hours and minutes, written "HH:mm" whatever the locale. Copies are the same object.
class PLQTimeOfDayAnswerFormat : public fnd::Subclass<PLQTimeOfDayAnswerFormat, PLQAnswerFormat> {
public:
    PLQTimeOfDayAnswerFormat() = default;
    static std::shared_ptr<PLQTimeOfDayAnswerFormat>
    create(std::optional<fnd::DateComponents> defaultComponents = std::nullopt);

    const std::optional<fnd::DateComponents>& defaultComponents() const { return defaultComponents_; }
    // The default components' time, else the current hour and minute, on the reference calendar's day.
    std::optional<fnd::Date> pickerDefaultDate() const;

    PLQQuestionType questionType() const override { return PLQQuestionType::TimeOfDay; }
    const fnd::Class& questionResultClass() const override;
    // Date components as "HH:mm"; none for anything else.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;

    // The picker's minute step.
    std::int64_t minuteInterval = 1;

    static void describe(fnd::ClassBuilder<PLQTimeOfDayAnswerFormat>& c);

private:
    std::optional<fnd::DateComponents> defaultComponents_;
};

enum class PLQDateAnswerStyle : std::int64_t { DateAndTime = 0, Date = 1 };

// A date, or a date with a time, between optional inclusive limits. Answers are written with the fixed result
// patterns in the Gregorian calendar. Copies are the same object.
class PLQDateAnswerFormat : public fnd::Subclass<PLQDateAnswerFormat, PLQAnswerFormat> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQDateAnswerFormat(Blank) {}

    // Raises NSInvalidArgumentException for limits that contradict each other or a default outside them.
    static std::shared_ptr<PLQDateAnswerFormat> create(PLQDateAnswerStyle style,
                                                       std::optional<fnd::Date> defaultDate = std::nullopt,
                                                       std::optional<fnd::Date> minimumDate = std::nullopt,
                                                       std::optional<fnd::Date> maximumDate = std::nullopt,
                                                       std::optional<fnd::Calendar> calendar = std::nullopt);
    // A format needs its style: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQDateAnswerFormat> create();

    PLQDateAnswerStyle style() const { return style_; }
    const std::optional<fnd::Date>& defaultDate() const { return defaultDate_; }
    const std::optional<fnd::Date>& minimumDate() const { return minimumDate_; }
    const std::optional<fnd::Date>& maximumDate() const { return maximumDate_; }
    const std::optional<fnd::Calendar>& calendar() const { return calendar_; }

    // The format's calendar, else the device's. A date alone is a calendar day, the same in every time zone: its
    // calendar counts in UTC, and its answers, default and limits are the starts of their UTC days.
    fnd::Calendar currentCalendar() const;
    // A new formatter: date and time with the numeric offset for style 0, the (UTC) day alone otherwise.
    fnd::DateFormatter resultDateFormatter() const;
    std::string stringFromDate(fnd::Date date) const;
    std::optional<fnd::Date> dateFromString(std::string_view text) const;
    // The default date, else now; for a date alone the default's day, else the day the user sees today.
    fnd::Date pickerDefaultDate() const;
    // Absent means unbounded; for a date alone the limits' days.
    std::optional<fnd::Date> pickerMinimumDate() const;
    std::optional<fnd::Date> pickerMaximumDate() const;
    // What a picked date answers: for a date alone the start of its day in the format's calendar, else the date.
    fnd::Date answerDateFromPickedDate(fnd::Date picked) const;

    void validateParameters() const override;
    PLQQuestionType questionType() const override;
    const fnd::Class& questionResultClass() const override;
    // A date by the result pattern; none for anything else.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;

    // The picker's minute step.
    std::int64_t minuteInterval = 1;

    static void describe(fnd::ClassBuilder<PLQDateAnswerFormat>& c);

private:
    PLQDateAnswerStyle style_ = PLQDateAnswerStyle::DateAndTime;
    std::optional<fnd::Date> defaultDate_;
    std::optional<fnd::Date> minimumDate_;
    std::optional<fnd::Date> maximumDate_;
    std::optional<fnd::Calendar> calendar_;
};

} // namespace pollaris
