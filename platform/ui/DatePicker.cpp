#include "ui/DatePicker.h"

#include "foundation/DateFormatter.h"
#include "ui/AttributedString.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"
#include "ui/PickerView.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

namespace {

constexpr double longestCountDown = 23 * 3600 + 59 * 60;

} // namespace

std::shared_ptr<DatePicker> DatePicker::create(const Rect& frame) {
    return std::make_shared<DatePicker>(frame);
}

DatePicker::DatePicker() : date_(fnd::Date::now()), calendar_(fnd::Calendar::current()) {}

DatePicker::DatePicker(const Rect& frame)
    : Subclass(frame), date_(fnd::Date::now()), calendar_(fnd::Calendar::current()) {}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
    mode_ = mode;
    invalidateIntrinsicContentSize();
}

void DatePicker::setPreferredDatePickerStyle(DatePickerStyle style) {
    preferredStyle_ = style;
    invalidateIntrinsicContentSize();
}

DatePickerStyle DatePicker::datePickerStyle() const {
    if (preferredStyle_ != DatePickerStyle::automatic) {
        return preferredStyle_;
    }
    return mode_ == DatePickerMode::countDownTimer ? DatePickerStyle::wheels : DatePickerStyle::compact;
}

fnd::Date DatePicker::clamped(fnd::Date date) const {
    if (minimumDate_ && date < *minimumDate_) {
        date = *minimumDate_;
    }
    if (maximumDate_ && date > *maximumDate_) {
        date = *maximumDate_;
    }
    return date;
}

void DatePicker::setDate(fnd::Date date, bool animated) {
    (void)animated;
    date_ = clamped(date);
}

void DatePicker::setMinimumDate(std::optional<fnd::Date> date) {
    minimumDate_ = date;
    date_ = clamped(date_);
}

void DatePicker::setMaximumDate(std::optional<fnd::Date> date) {
    maximumDate_ = date;
    date_ = clamped(date_);
}

void DatePicker::setMinuteInterval(int minutes) {
    if (minutes >= 1 && minutes <= 30 && 60 % minutes == 0) {
        minuteInterval_ = minutes;
        setCountDownDuration(countDownDuration_);
    }
}

void DatePicker::setCountDownDuration(double seconds) {
    double step = minuteInterval_ * 60.0;
    double whole = std::floor(std::clamp(seconds, 0.0, longestCountDown) / step) * step;
    countDownDuration_ = std::max(step, whole);
}

void DatePicker::setCalendar(fnd::Calendar calendar) {
    calendar_ = std::move(calendar);
}

void DatePicker::setTimeZone(std::optional<fnd::TimeZone> zone) {
    timeZone_ = std::move(zone);
}

fnd::Calendar DatePicker::zonedCalendar() const {
    fnd::Calendar calendar = calendar_;
    calendar.setTimeZone(timeZone_.value_or(fnd::TimeZone::system()));
    return calendar;
}

fnd::Date DatePicker::roundedToInterval(fnd::Date date) const {
    using C = fnd::Calendar::Component;
    auto calendar = zonedCalendar();
    auto parts = calendar.dateComponents({C::era, C::year, C::month, C::day, C::hour, C::minute}, date);
    parts.minute = *parts.minute / minuteInterval_ * minuteInterval_;
    parts.second = 0;
    return calendar.date(parts).value_or(date);
}

fnd::DateComponents DatePicker::displayedComponents() const {
    using C = fnd::Calendar::Component;
    auto calendar = zonedCalendar();
    auto parts = calendar.dateComponents({C::year, C::month, C::day, C::hour, C::minute}, date_);
    parts.minute = *parts.minute / minuteInterval_ * minuteInterval_;
    parts.calendar = calendar;
    parts.timeZone = calendar.timeZone();
    return parts;
}

void DatePicker::selectDateByUser(fnd::Date date) {
    // Rounding may step below the minimum; the clamp comes last.
    date_ = clamped(roundedToInterval(clamped(date)));
    sendActions(ControlEvents::valueChanged);
}

void DatePicker::selectCountDownDurationByUser(double seconds) {
    setCountDownDuration(seconds);
    sendActions(ControlEvents::valueChanged);
}

Size DatePicker::intrinsicContentSize() const {
    if (datePickerStyle() == DatePickerStyle::wheels) {
        return {320, 216};
    }
    if (datePickerStyle() == DatePickerStyle::inline_) {
        return {320, 330};
    }
    return {mode_ == DatePickerMode::dateAndTime ? 210.0 : 110.0, 34};
}

std::string DatePicker::displayedText() const {
    if (mode_ == DatePickerMode::countDownTimer) {
        auto minutes = static_cast<long>(countDownDuration_ / 60);
        return fmt::format("{} h {:02} min", minutes / 60, minutes % 60);
    }
    const char* pattern = mode_ == DatePickerMode::time   ? "jmm"
                          : mode_ == DatePickerMode::date ? "yMMMd"
                                                          : "EEEMMMdjmm";
    fnd::DateFormatter formatter;
    formatter.setCalendar(calendar_);
    formatter.setTimeZone(timeZone_.value_or(fnd::TimeZone::system()));
    formatter.setLocalizedDateFormatFromTemplate(pattern);
    return formatter.string(date_);
}

void DatePicker::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    const double rowHeight = 34;
    Rect band = drawPickerSelectionBand(context, bounds(), rowHeight);
    context.saveGState();
    TextAttributes attributes;
    attributes.font = Font::systemFont(20);
    attributes.foregroundColor = Color::label();
    AttributedString text(displayedText(), attributes);
    Size size = measureText(text).size;
    drawText(context, text, {band.midX() - size.width / 2, band.midY() - size.height / 2});
    context.restoreGState();
}

} // namespace ui
