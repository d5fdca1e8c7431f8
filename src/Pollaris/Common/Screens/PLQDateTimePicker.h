#pragma once

#include "Pollaris/Common/Screens/PLQPicker.h"
#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/DateFormatter.h"
#include "foundation/NotificationCenter.h"
#include "ui/DatePicker.h"

#include <memory>
#include <optional>

namespace pollaris {

// The wheel of date, date-and-time and time-of-day formats. Answers are dates, or hour-and-minute components for
// a time of day; the label follows the current locale and is made again when it changes.
class PLQDateTimePicker : public PLQPicker {
public:
    static std::shared_ptr<PLQDateTimePicker> create(const std::shared_ptr<PLQAnswerFormat>& answerFormat,
                                                     fnd::Id answer,
                                                     const std::shared_ptr<PLQPickerDelegate>& delegate);
    ~PLQDateTimePicker() override;

    std::shared_ptr<ui::View> pickerView() override { return datePicker(); }
    const std::shared_ptr<ui::DatePicker>& datePicker();
    const fnd::Id& answer() const override { return answer_; }
    void setAnswer(fnd::Id answer) override;
    std::optional<std::string> selectedLabelText() override;
    void pickerWillAppear() override;

    const std::shared_ptr<PLQAnswerFormat>& answerFormat() const { return answerFormat_; }
    void setAnswerFormat(const std::shared_ptr<PLQAnswerFormat>& answerFormat);
    const std::optional<fnd::Calendar>& calendar() const { return calendar_; }
    void setCalendar(std::optional<fnd::Calendar> calendar) { calendar_ = std::move(calendar); }
    // The date the wheel shows.
    const std::optional<fnd::Date>& date() const { return date_; }
    void setDate(std::optional<fnd::Date> date);
    long minuteInterval() const { return minuteInterval_; }
    void setMinuteInterval(long minutes);
    // None when the question type has no template or the locale gives no pattern for it.
    fnd::DateFormatter* labelFormatter();
    PLQQuestionType questionType() const;
    bool isTimeOfDay() const { return questionType() == PLQQuestionType::TimeOfDay; }

    void valueDidChange();
    void currentLocaleDidChange();

private:
    std::shared_ptr<PLQAnswerFormat> answerFormat_;
    fnd::Id answer_;
    std::optional<fnd::Calendar> calendar_;
    std::shared_ptr<ui::DatePicker> datePicker_;
    std::optional<fnd::Date> date_;
    long minuteInterval_ = 1;
    std::optional<fnd::DateFormatter> labelFormatter_;
    fnd::NotificationCenter::Token localeToken_;
};

} // namespace pollaris
