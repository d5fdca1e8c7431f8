#pragma once

#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQFormItemCell.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForText.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The default text of a text format: its templates filled from the step's session when there is one.
std::optional<std::string> PLQFormItemDefaultText(const std::shared_ptr<const PLQTextAnswerFormat>& format,
                                                  const std::shared_ptr<PLQFormStep>& step);

// The longest run of whole characters of the text that fits in the length, counted in UTF-16 units as the text
// formats count.
std::string PLQTextCutToLength(const std::string& text, std::size_t length);

// Gives a text input the format's correction, capitalisation, spell-checking, keyboard, secure-entry, content-type
// and password-rule settings.
void PLQApplyTextFormatTraits(ui::TextInputTraitsHolder& input, const PLQTextAnswerFormat& format);

// The row of a one-line text answer. Typed text is stored as it is typed; an emptied field is the null answer value.
// A text longer than the format's maximum length is refused, and line breaks pasted in are dropped.
class PLQFormItemTextFieldCell : public fnd::Subclass<PLQFormItemTextFieldCell, PLQFormItemTextFieldBasedCell> {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemTextFieldCell>& builder) {
        builder.name("PLQFormItemTextFieldCell");
    }
    using Subclass::Subclass;

    const std::optional<std::string>& defaultTextAnswer() const { return defaultTextAnswer_; }

    void cellInit() override;
    void answerDidChange() override;
    void inputValueDidChange() override;
    // Stores and shows the default text, when there is one.
    virtual void assignDefaultAnswer();

    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override;

protected:
    std::shared_ptr<const PLQTextAnswerFormat> textFormat() const;
    // What the field shows is stored: the text, or the null answer value when empty.
    void storeFieldText();

private:
    std::optional<std::string> defaultTextAnswer_;
};

// The row in which the user repeats the answer of another item of the form. Its answer is the typed text while
// it matches the saved answer of that item and an empty text otherwise; a change of that saved answer empties it.
class PLQFormItemConfirmTextCell : public fnd::Subclass<PLQFormItemConfirmTextCell, PLQFormItemTextFieldCell> {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemConfirmTextCell>& builder) {
        builder.name("PLQFormItemConfirmTextCell");
    }
    using Subclass::Subclass;

    const std::string& originalItemIdentifier() const { return originalItemIdentifier_; }
    bool isAnswerValidWithString(const std::string& text) const;

    void setFormItem(const std::shared_ptr<PLQFormItem>& formItem) override;
    // Also watches the entry of the item to confirm, while the cell lives.
    void setSavedAnswers(const std::shared_ptr<fnd::Dictionary>& savedAnswers) override;
    void inputValueDidChange() override;
    void originalAnswerDidChange();

    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;

private:
    void storeConfirmation(const std::string& text);

    std::string originalItemIdentifier_;
    fnd::KeyValueObservation originalObservation_;
};

} // namespace pollaris
