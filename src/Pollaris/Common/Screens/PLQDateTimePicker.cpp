/*
 * Keeps an answer, the date it stands for and a date wheel in step. Format and answer may be set
 * before the wheel exists: they are kept in fields, and datePicker() applies both again when it
 * makes the wheel. In the other direction a turn of the wheel reaches valueDidChange, which
 * converts the shown date into an answer and notifies. The label is formatted from the kept date
 * by a formatter that is made on demand and dropped when the format or the locale changes.
 */
#include "Pollaris/Common/Screens/PLQDateTimePicker.h"

#include "Pollaris/Common/Model/PLQDateAnswerFormat.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Boxed.h"
#include "foundation/Locale.h"
#include "foundation/Null.h"
#include "foundation/ValueObjects.h"

namespace pollaris {

namespace {

bool dateTimeAnswerIsAbsent(const fnd::Id& answer) {
    return fnd::isNullOrAbsent(answer);
}

} // namespace

std::shared_ptr<PLQDateTimePicker> PLQDateTimePicker::create(const std::shared_ptr<PLQAnswerFormat>& answerFormat,
                                                             fnd::Id answer,
                                                             const std::shared_ptr<PLQPickerDelegate>& delegate) {
    auto picker = std::make_shared<PLQDateTimePicker>();
    // The observer must not own the picker: the notification center would then keep it alive and
    // the destructor, which removes the observer, would not run.
    std::weak_ptr<PLQDateTimePicker> weak = picker;
    picker->localeToken_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        std::string(fnd::Locale::currentLocaleDidChangeNotification), nullptr, [weak](const fnd::Notification&) {
            if (auto self = weak.lock()) {
                self->currentLocaleDidChange();
            }
        });
    // The format goes first, since setAnswer reads its minute interval and its default date.
    picker->setAnswerFormat(answerFormat);
    picker->setAnswer(std::move(answer));
    picker->setPickerDelegate(delegate);
    return picker;
}

PLQDateTimePicker::~PLQDateTimePicker() {
    if (localeToken_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(localeToken_);
    }
}

// Makes the wheel on first use. datePicker_ is assigned before the two setters at the end are
// called, because they touch the wheel only when it is set.
const std::shared_ptr<ui::DatePicker>& PLQDateTimePicker::datePicker() {
    if (!datePicker_) {
        datePicker_ = ui::DatePicker::create();
        datePicker_->setPreferredDatePickerStyle(ui::DatePickerStyle::wheels);
        std::weak_ptr<PLQPicker> weak = weak_from_this();
        datePicker_->addTarget(nullptr,
                               ui::Action("valueDidChange:",
                                          [weak] {
                                              if (auto self =
                                                      std::static_pointer_cast<PLQDateTimePicker>(weak.lock())) {
                                                  self->valueDidChange();
                                              }
                                          }),
                               ui::ControlEvents::valueChanged);
        // Replays the kept state on the new wheel. setAnswerFormat moves the date to the format's
        // default, so setAnswer has to come second to put the answer's date back.
        setAnswerFormat(answerFormat_);
        setAnswer(answer_);
    }
    return datePicker_;
}

PLQQuestionType PLQDateTimePicker::questionType() const {
    return answerFormat_ ? answerFormat_->questionType() : PLQQuestionType::None;
}

// Also moves the date to the new format's default. A caller who wants an existing answer shown
// must set that answer again afterwards, as datePicker() does.
void PLQDateTimePicker::setAnswerFormat(const std::shared_ptr<PLQAnswerFormat>& answerFormat) {
    answerFormat_ = answerFormat;
    if (datePicker_) {
        switch (questionType()) {
        case PLQQuestionType::TimeOfDay:
            datePicker_->setDatePickerMode(ui::DatePickerMode::time);
            break;
        case PLQQuestionType::DateAndTime:
            datePicker_->setDatePickerMode(ui::DatePickerMode::dateAndTime);
            break;
        case PLQQuestionType::Date:
            datePicker_->setDatePickerMode(ui::DatePickerMode::date);
            break;
        default:
            break;
        }
    }
    if (auto timeOfDay = std::dynamic_pointer_cast<PLQTimeOfDayAnswerFormat>(answerFormat_)) {
        setDate(timeOfDay->pickerDefaultDate());
    } else if (auto dateFormat = std::dynamic_pointer_cast<PLQDateAnswerFormat>(answerFormat_)) {
        setDate(dateFormat->pickerDefaultDate());
        fnd::Calendar calendar = dateFormat->currentCalendar();
        if (datePicker_) {
            datePicker_->setCalendar(calendar);
            datePicker_->setTimeZone(calendar.timeZone());
            datePicker_->setMinimumDate(dateFormat->pickerMinimumDate());
            datePicker_->setMaximumDate(dateFormat->pickerMaximumDate());
        }
        calendar_ = calendar;
    }
    // The template depends on the question type, so the next labelFormatter() call has to build a
    // new formatter.
    labelFormatter_.reset();
}

void PLQDateTimePicker::setAnswer(fnd::Id answer) {
    answer_ = std::move(answer);
    // A don't-know answer has no date of its own: it is stored, and the date and the wheel stay
    // where they were.
    if (std::dynamic_pointer_cast<PLQDontKnowAnswer>(answer_)) {
        return;
    }
    if (auto timeOfDay = std::dynamic_pointer_cast<PLQTimeOfDayAnswerFormat>(answerFormat_)) {
        setMinuteInterval(timeOfDay->minuteInterval);
    } else if (auto dateFormat = std::dynamic_pointer_cast<PLQDateAnswerFormat>(answerFormat_)) {
        setMinuteInterval(dateFormat->minuteInterval);
    }
    std::optional<fnd::Date> shown;
    if (auto date = std::dynamic_pointer_cast<fnd::Boxed<fnd::Date>>(answer_)) {
        shown = date->value();
    } else if (auto components = std::dynamic_pointer_cast<fnd::Boxed<fnd::DateComponents>>(answer_)) {
        // A time of day has only hour and minute, while the wheel needs a full date, so the
        // components are converted first.
        shown = PLQTimeOfDayDateFromComponents(components->value());
    }
    if (!shown) {
        // No answer, the null value, or one of another kind: the format's default.
        if (auto timeOfDay = std::dynamic_pointer_cast<PLQTimeOfDayAnswerFormat>(answerFormat_)) {
            shown = timeOfDay->pickerDefaultDate();
        } else if (auto dateFormat = std::dynamic_pointer_cast<PLQDateAnswerFormat>(answerFormat_)) {
            shown = dateFormat->pickerDefaultDate();
        }
    }
    setDate(shown);
}

void PLQDateTimePicker::setDate(std::optional<fnd::Date> date) {
    date_ = date;
    // With no date only the kept value is cleared; the wheel goes on showing its last date.
    if (datePicker_ && date) {
        datePicker_->setDate(*date);
    }
}

void PLQDateTimePicker::setMinuteInterval(long minutes) {
    minuteInterval_ = minutes;
    if (datePicker_) {
        datePicker_->setMinuteInterval(static_cast<int>(minutes));
    }
}

// Reads the wheel, not date_, and makes the wheel if there is none yet.
void PLQDateTimePicker::valueDidChange() {
    fnd::Date shown = datePicker()->date();
    date_ = shown;
    // A don't-know answer is not overwritten by the wheel. The date is still kept and the delegate
    // still notified.
    if (!std::dynamic_pointer_cast<PLQDontKnowAnswer>(answer_)) {
        if (isTimeOfDay()) {
            auto components = PLQTimeOfDayComponentsFromDate(shown);
            answer_ = components ? fnd::Id(fnd::Boxed<fnd::DateComponents>::make(*components)) : nullptr;
        } else {
            auto dateFormat = std::dynamic_pointer_cast<PLQDateAnswerFormat>(answerFormat_);
            // The format may adjust the picked date before it becomes the answer; date_ keeps the
            // date as the wheel shows it.
            answer_ = fnd::Boxed<fnd::Date>::make(dateFormat ? dateFormat->answerDateFromPickedDate(shown) : shown);
        }
    }
    notifyAnswerDidChange();
}

// Takes over the date on the wheel as the answer. A date question without an answer is therefore
// answered with the format's default as soon as the picker appears, before the wheel is turned.
void PLQDateTimePicker::pickerWillAppear() {
    datePicker();
    valueDidChange();
}

fnd::DateFormatter* PLQDateTimePicker::labelFormatter() {
    if (!labelFormatter_) {
        const char* dateTemplate = nullptr;
        switch (questionType()) {
        case PLQQuestionType::TimeOfDay:
            dateTemplate = "hma";
            break;
        case PLQQuestionType::DateAndTime:
            dateTemplate = "yEMdhma";
            break;
        case PLQQuestionType::Date:
            dateTemplate = "Mdy";
            break;
        default:
            return nullptr;
        }
        auto pattern = fnd::DateFormatter::dateFormatFromTemplate(dateTemplate, fnd::Locale::current());
        if (!pattern) {
            return nullptr;
        }
        labelFormatter_.emplace();
        labelFormatter_->setDateFormat(*pattern);
    }
    // Applied on each call, not only when the formatter is made, so a calendar set later also
    // reaches the cached formatter.
    if (calendar_) {
        labelFormatter_->setCalendar(*calendar_);
        labelFormatter_->setTimeZone(calendar_->timeZone());
    }
    return &*labelFormatter_;
}

std::optional<std::string> PLQDateTimePicker::selectedLabelText() {
    // The answer is tested as well as the date: without an answer date_ still holds the format's
    // default, which must not be shown as if it had been chosen.
    if (dateTimeAnswerIsAbsent(answer_) || !date_) {
        return std::nullopt;
    }
    auto* formatter = labelFormatter();
    if (!formatter) {
        return std::nullopt;
    }
    return formatter->string(*date_);
}

void PLQDateTimePicker::currentLocaleDidChange() {
    labelFormatter_.reset();
    // Once there is a wheel, the delegate is notified so that it can ask for the label again.
    // Without one, the next request for the label builds the new formatter.
    if (datePicker_) {
        valueDidChange();
    }
}

} // namespace pollaris
