#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "foundation/Object.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQPicker;

class PLQPickerDelegate {
public:
    virtual ~PLQPickerDelegate() = default;
    // Every wheel change, and the answer taken when the wheel appears.
    virtual void pickerAnswerDidChangeTo(PLQPicker& picker, const fnd::Id& answer) = 0;
};

// A small controller behind a wheel that takes the keyboard's place: it owns the wheel (made on first use), turns
// an answer into a selection and back, and gives the short text an answer cell shows. Callers make one through
// `pickerWithAnswerFormat`, show `pickerView` and call `pickerWillAppear` when editing begins, and `setAnswer`
// when the answer changes elsewhere (which tells nobody).
class PLQPicker : public std::enable_shared_from_this<PLQPicker> {
public:
    virtual ~PLQPicker() = default;

    // A picker for a date, time-of-day, value-picker or multiple-value-picker format (a don't-know answer counts as
    // none); nothing for any other format.
    static std::shared_ptr<PLQPicker> pickerWithAnswerFormat(const std::shared_ptr<PLQAnswerFormat>& answerFormat,
                                                             fnd::Id answer,
                                                             const std::shared_ptr<PLQPickerDelegate>& delegate);

    virtual std::shared_ptr<ui::View> pickerView() = 0;
    virtual const fnd::Id& answer() const = 0;
    virtual void setAnswer(fnd::Id answer) = 0;
    virtual std::optional<std::string> selectedLabelText() = 0;
    // Makes the wheel and takes its selection as the answer, telling the delegate.
    virtual void pickerWillAppear() = 0;

    std::shared_ptr<PLQPickerDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }
    void setPickerDelegate(const std::shared_ptr<PLQPickerDelegate>& delegate) { pickerDelegate_ = delegate; }

protected:
    void notifyAnswerDidChange();

private:
    std::weak_ptr<PLQPickerDelegate> pickerDelegate_;
};

} // namespace pollaris
