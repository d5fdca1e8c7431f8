#pragma once

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/DateComponents.h"
#include "foundation/TimeZone.h"
#include "ui/Control.h"
#include "ui/PickerView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class DatePickerMode { time, date, dateAndTime, countDownTimer };
enum class DatePickerStyle { automatic, wheels, compact, inline_ };

// Picks a date (or a count-down duration) on wheels. The date always lies between the minimum and maximum dates;
// the minute wheel moves in steps of the minute interval, read in the picker's calendar and time zone. Setting
// values by code sends nothing; a user's pick (selectDateByUser, selectCountDownDurationByUser, or a row of a
// wheel) sends value-changed. In the wheels style the columns are a picker view's, in the locale's order, each
// showing the values around the picked one.
class DatePicker : public fnd::Subclass<DatePicker, Control>, private PickerViewDataSource, private PickerViewDelegate {
public:
    static void describe(fnd::ClassBuilder<DatePicker>& builder) { builder.name("DatePicker"); }
    static std::shared_ptr<DatePicker> create(const Rect& frame = {});
    DatePicker();
    explicit DatePicker(const Rect& frame);

    DatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(DatePickerMode mode);
    DatePickerStyle preferredDatePickerStyle() const { return preferredStyle_; }
    void setPreferredDatePickerStyle(DatePickerStyle style);
    // The style in use: automatic becomes wheels for count-down, compact otherwise.
    DatePickerStyle datePickerStyle() const;

    fnd::Date date() const { return date_; }
    // Clamped to the limits.
    void setDate(fnd::Date date, bool animated = false);
    const std::optional<fnd::Date>& minimumDate() const { return minimumDate_; }
    void setMinimumDate(std::optional<fnd::Date> date);
    const std::optional<fnd::Date>& maximumDate() const { return maximumDate_; }
    void setMaximumDate(std::optional<fnd::Date> date);

    int minuteInterval() const { return minuteInterval_; }
    // From 1 to 30 and dividing 60; other values are ignored.
    void setMinuteInterval(int minutes);

    // Seconds, from one interval up to 23 h 59 min, in whole intervals (rounded down).
    double countDownDuration() const { return countDownDuration_; }
    void setCountDownDuration(double seconds);

    const fnd::Calendar& calendar() const { return calendar_; }
    void setCalendar(fnd::Calendar calendar);
    // None: the system's.
    const std::optional<fnd::TimeZone>& timeZone() const { return timeZone_; }
    void setTimeZone(std::optional<fnd::TimeZone> zone);

    // What the wheels show: year, month, day, hour and minute (down to the interval) of the date.
    fnd::DateComponents displayedComponents() const;

    // A user's pick: clamped, the minutes rounded down to the interval, then value-changed.
    void selectDateByUser(fnd::Date date);
    void selectCountDownDurationByUser(double seconds);

    Size intrinsicContentSize() const override;
    // The picked value as its field shows it, in the current locale, the picker's calendar and zone.
    std::string displayedText() const;
    // The wheels, in the wheels style; none otherwise.
    std::shared_ptr<PickerView> wheels();

    void layoutSubviews() override;
    // Outside the wheels style: the value centred in a band across the middle.
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    // One wheel: the texts of its rows, the picked one, and what picking a row sets.
    struct Column {
        std::vector<std::string> titles;
        int selected = 0;
        std::function<void(int row)> pick;
        double width = 0;
    };

    fnd::Calendar zonedCalendar() const;
    fnd::Date clamped(fnd::Date date) const;
    fnd::Date roundedToInterval(fnd::Date date) const;
    void valuesChanged();
    std::vector<Column> makeColumns();

    int numberOfComponents(PickerView& picker) override;
    int numberOfRowsInComponent(PickerView& picker, int component) override;
    std::optional<AttributedString> attributedTitleForRow(PickerView& picker, int row, int component) override;
    std::optional<double> rowHeightForComponent(PickerView& picker, int component) override;
    std::optional<double> widthForComponent(PickerView& picker, int component) override;
    void didSelectRow(PickerView& picker, int row, int component) override;

    DatePickerMode mode_ = DatePickerMode::dateAndTime;
    DatePickerStyle preferredStyle_ = DatePickerStyle::automatic;
    fnd::Date date_;
    std::optional<fnd::Date> minimumDate_;
    std::optional<fnd::Date> maximumDate_;
    int minuteInterval_ = 1;
    double countDownDuration_ = 0;
    fnd::Calendar calendar_;
    std::optional<fnd::TimeZone> timeZone_;
    std::shared_ptr<PickerView> wheels_;
    std::vector<Column> columns_;
    bool columnsStale_ = true;
    std::string columnsLocale_;
};

} // namespace ui
