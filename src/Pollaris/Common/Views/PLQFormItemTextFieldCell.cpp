/*
 * Keeps a one-line text field and its stored answer in step, and checks a repeated answer against
 * the one it repeats. An answer set from elsewhere reaches the field through answerDidChange.
 * Typing goes the other way: the should-change callback computes the coming text and stores it
 * before the field holds it, while inputValueDidChange stores what the field already shows. The
 * confirming row replaces the storing step with a comparison against the saved answers, which it
 * also observes.
 */
#include "Pollaris/Common/Views/PLQFormItemTextFieldCell.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Session/Session.h"
#include "foundation/Boxed.h"
#include "foundation/UnicodeText.h"

#include <algorithm>

namespace pollaris {

// Adds whole characters until the next one would pass the limit, so a surrogate pair is never
// split. With length 3, "ab" followed by an emoji of two units counts 1, 2, 4 and returns "ab".
std::string PLQTextCutToLength(const std::string& text, std::size_t length) {
    std::string cut;
    std::size_t used = 0;
    for (const auto& character : fnd::characters(text)) {
        used += fnd::utf16Length(character);
        if (used > length) {
            break;
        }
        cut += character;
    }
    return cut;
}

void PLQApplyTextFormatTraits(ui::TextInputTraitsHolder& input, const PLQTextAnswerFormat& format) {
    input.setAutocorrectionType(format.autocorrectionType);
    input.setAutocapitalizationType(format.autocapitalizationType);
    input.setSpellCheckingType(format.spellCheckingType);
    input.setKeyboardType(format.keyboardType);
    input.setSecureTextEntry(format.secureTextEntry);
    input.setTextContentType(format.textContentType);
    input.setPasswordRules(format.passwordRules);
}

// Without a session the default text is returned as written, its templates unfilled. No format or
// no default gives nullopt, which assignDefaultAnswer takes as nothing to assign.
std::optional<std::string> PLQFormItemDefaultText(const std::shared_ptr<const PLQTextAnswerFormat>& format,
                                                  const std::shared_ptr<PLQFormStep>& step) {
    if (!format || !format->defaultTextAnswer) {
        return std::nullopt;
    }
    if (step && step->bvSession) {
        return step->bvSession->resolveValue(*format->defaultTextAnswer);
    }
    return format->defaultTextAnswer;
}

// --- One-line text

std::shared_ptr<const PLQTextAnswerFormat> PLQFormItemTextFieldCell::textFormat() const {
    return std::dynamic_pointer_cast<const PLQTextAnswerFormat>(impliedFormat());
}

void PLQFormItemTextFieldCell::cellInit() {
    PLQFormItemTextFieldBasedCell::cellInit();
    auto field = textField();
    field->setAllowsSelection(true);
    auto format = textFormat();
    // Must be resolved before the answerDidChange call below, which assigns this default when
    // there is no answer yet.
    defaultTextAnswer_ = PLQFormItemDefaultText(format, step());
    if (format) {
        PLQApplyTextFormatTraits(*field, *format);
    }
    answerDidChange();
}

void PLQFormItemTextFieldCell::answerDidChange() {
    auto field = textField();
    if (!field) {
        return;
    }
    const auto& current = answer();
    if (showsEmptyAnswer()) {
        return;
    }
    if (!current) {
        assignDefaultAnswer();
    } else {
        // An answer that yields no text is shown by its description instead.
        std::string text = PLQTextOf(current).value_or(current->description());
        field->setText(text);
        auto format = textFormat();
        // A maximum below 1 means no limit. The shortened text has to be in the field before
        // inputValueDidChange runs, because that reads the field back to replace the over-long
        // answer.
        if (format && format->maximumLength >= 1 && fnd::utf16Length(text) > std::size_t(format->maximumLength)) {
            field->setText(PLQTextCutToLength(text, std::size_t(format->maximumLength)));
            inputValueDidChange();
        }
    }
}

void PLQFormItemTextFieldCell::assignDefaultAnswer() {
    if (!defaultTextAnswer_) {
        return;
    }
    plq_setAnswer(fnd::makeString(*defaultTextAnswer_));
    if (auto field = textField()) {
        field->setText(*defaultTextAnswer_);
    }
}

void PLQFormItemTextFieldCell::storeFieldText() {
    const std::string& text = textField()->text();
    plq_setAnswer(text.empty() ? PLQNullAnswerValue() : fnd::Id(fnd::makeString(text)));
}

void PLQFormItemTextFieldCell::inputValueDidChange() {
    storeFieldText();
    PLQFormItemTextFieldBasedCell::inputValueDidChange();
}

// Returns whether the field may apply the edit itself. A range that does not fit the old text
// gives no result and is refused with the answer untouched.
bool PLQFormItemTextFieldCell::textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                                      const std::string& replacement) {
    const std::string old = field.text();
    auto changed = fnd::replacingCharacters(old, range, replacement);
    if (!changed) {
        return false;
    }
    std::string text = *changed;
    bool stripped = false;
    // Only an edit that lengthens the text is checked, so an over-long text can still be shortened
    // step by step. Line breaks go before the length is counted: with a maximum of 5, pasting
    // "abc", a line break and "de" into an empty field makes 6 units, then 5, and is accepted.
    if (fnd::utf16Length(text) > fnd::utf16Length(old)) {
        std::string single = PLQTextWithoutLineBreaks(text);
        stripped = single != text;
        text = std::move(single);
        auto format = textFormat();
        if (format && format->maximumLength >= 1 && fnd::utf16Length(text) > std::size_t(format->maximumLength)) {
            updateErrorLabelWithMessage(invalidValueMessage(text));
            return false;
        }
    }
    // The field still holds the old text here, so the new text is stored directly and the base
    // method is called below. This class's own inputValueDidChange would store the old text again.
    plq_setAnswer(text.empty() ? PLQNullAnswerValue() : fnd::Id(fnd::makeString(text)));
    PLQFormItemTextFieldBasedCell::inputValueDidChange();
    if (stripped) {
        // A one-line field never holds the line breaks its answer left out.
        field.setText(text);
        return false;
    }
    return true;
}

// --- Confirmation

void PLQFormItemConfirmTextCell::setFormItem(const std::shared_ptr<PLQFormItem>& formItem) {
    // The identifier is the key that setSavedAnswers observes, so the form item has to be set
    // before the saved answers. A format of another kind leaves it empty.
    PLQFormItemTextFieldCell::setFormItem(formItem);
    auto format = std::dynamic_pointer_cast<PLQConfirmTextAnswerFormat>(formItem ? formItem->answerFormat() : nullptr);
    originalItemIdentifier_ = format ? format->originalItemIdentifier() : std::string();
}

void PLQFormItemConfirmTextCell::setSavedAnswers(const std::shared_ptr<fnd::Dictionary>& savedAnswers) {
    PLQFormItemTextFieldCell::setSavedAnswers(savedAnswers);
    // The callback holds the cell weakly, so observing does not keep it alive. Assigning the new
    // observation replaces the one made for an earlier dictionary.
    originalObservation_ = savedAnswers->observe(
        originalItemIdentifier_, fnd::ObservingOptions::newValue,
        [weak = std::weak_ptr(std::static_pointer_cast<PLQFormItemConfirmTextCell>(shared_from_this()))](
            fnd::Object&, const fnd::KeyValueChange&) {
            if (auto cell = weak.lock()) {
                cell->originalAnswerDidChange();
            }
        });
}

void PLQFormItemConfirmTextCell::originalAnswerDidChange() {
    textField()->setText("");
    if (answer()) {
        inputValueDidClear();
    }
}

// An empty text never matches, and neither does a text whose original is still unanswered, so two
// empty rows do not confirm each other.
bool PLQFormItemConfirmTextCell::isAnswerValidWithString(const std::string& text) const {
    if (text.empty() || !savedAnswers()) {
        return false;
    }
    auto original = savedAnswers()->objectForKey(originalItemIdentifier_);
    if (PLQIsAnswerEmpty(original)) {
        return false;
    }
    return fnd::isEqual(original, fnd::makeString(text));
}

// A mismatch is stored as an empty string, not as the null answer value. If the original is "abc",
// typing "ab" stores "" and typing "abc" stores "abc".
void PLQFormItemConfirmTextCell::storeConfirmation(const std::string& text) {
    plq_setAnswer(fnd::makeString(isAnswerValidWithString(text) ? text : std::string()));
}

void PLQFormItemConfirmTextCell::inputValueDidChange() {
    // Stored by the same rule as typing, so a mismatch never becomes the answer.
    storeConfirmation(textField()->text());
    PLQFormItemTextFieldBasedCell::inputValueDidChange();
}

// Lets every edit through, since a half-typed repetition cannot match yet; the mismatch is
// reported in textFieldShouldEndEditing.
bool PLQFormItemConfirmTextCell::textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                                        const std::string& replacement) {
    auto changed = fnd::replacingCharacters(field.text(), range, replacement);
    storeConfirmation(changed.value_or(field.text()));
    return true;
}

bool PLQFormItemConfirmTextCell::textFieldShouldEndEditing(ui::TextField& field) {
    PLQFormItemTextFieldCell::textFieldShouldEndEditing(field);
    // The text is copied first because the field is emptied before the error message is built from
    // it.
    if (const std::string refused = field.text(); !refused.empty() && !isAnswerValidWithString(refused)) {
        field.setText("");
        if (answer()) {
            inputValueDidClear();
        }
        updateErrorLabelWithMessage(invalidValueMessage(refused));
    }
    return true;
}

} // namespace pollaris
