/*
 * Runs a one-line text answer: text goes from the field through validation into the cell's stored
 * answer, and from the stored answer back into the field. prepareView builds the views once and
 * then fills them through answerDidChange. While typing, textFieldShouldChangeCharactersInRange
 * can refuse an edit that is too long, and checkTextAndSetAnswer stores either the text or the
 * null answer. Messages go through updateErrorLabelWithMessage, which uses the error label and so
 * must come after textFieldCell_initialize.
 */
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForTextField.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQErrorLine.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForText.h"
#include "foundation/UnicodeText.h"

#include <algorithm>

namespace pollaris {

// Gives null when there is no step or when the step's format is of another type. Code that only
// validates asks impliedAnswerFormat directly, so it also works with formats that are not text
// formats.
std::shared_ptr<const PLQTextAnswerFormat> PLQSurveyAnswerCellForTextField::textFormat() const {
    auto step = this->step();
    return std::dynamic_pointer_cast<const PLQTextAnswerFormat>(step ? step->impliedAnswerFormat() : nullptr);
}

std::string PLQSurveyAnswerCellForTextField::invalidMessageFor(const std::string& text) const {
    auto step = this->step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    return format ? format->localizedInvalidValueStringWithAnswerString(text).value_or("") : std::string();
}

void PLQSurveyAnswerCellForTextField::prepareView() {
    if (!textField_) {
        textFieldCell_initialize();
    }
    // Needs the field to exist, because answerDidChange returns at once without one. On a repeat
    // call the field is kept and its contents are refreshed from the answer.
    answerDidChange();
    PLQSurveyAnswerCell::prepareView();
}

void PLQSurveyAnswerCellForTextField::textFieldCell_initialize() {
    auto format = textFormat();
    auto step = this->step();
    // Shown as written: this cell does not resolve placeholders.
    defaultText_ = format ? format->defaultTextAnswer : std::nullopt;

    auto self = std::static_pointer_cast<PLQSurveyAnswerCellForTextField>(shared_from_this());
    // The cell owns the field and the field holds this action, so a strong pointer in the lambda
    // would form a cycle and keep both alive.
    std::weak_ptr<PLQSurveyAnswerCellForTextField> weak = self;
    textField_ = PLQAnswerTextField::create();
    textField_->setText("");
    // The format's placeholder wins, then the step's, then the localized general text. An empty
    // string counts as set and ends the search.
    std::optional<std::string> placeholder = format ? format->placeholder : std::nullopt;
    if (!placeholder && step) {
        placeholder = step->placeholder;
    }
    textField_->setPlaceholder(placeholder ? *placeholder : PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER"));
    textField_->setTextAlignment(ui::TextAlignment::natural);
    textField_->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    textField_->setKeyboardType(ui::KeyboardType::default_);
    textField_->addAction(ui::Action("textFieldDidChange:",
                                     [weak] {
                                         if (auto cell = weak.lock()) {
                                             cell->textFieldDidChange(*cell->textField_);
                                         }
                                     }),
                          ui::ControlEvents::editingChanged);
    setAccessibilityElements(std::vector<fnd::Id>{textField_});
    addSubview(textField_);
    textField_->setTranslatesAutoresizingMaskIntoConstraints(false);

    if (!errorLabel_) {
        errorLabel_ = PLQMakeErrorLabel(ui::Color::systemRed());
        addSubview(errorLabel_);
    }
    setUpConstraints();
}

void PLQSurveyAnswerCellForTextField::answerDidChange() {
    if (!textField_) {
        return;
    }
    if (auto format = textFormat()) {
        format->applyTextInputTraits(*textField_);
    }
    // A missing answer and the null answer are treated alike: both fall back to the default text,
    // or to an empty field if there is none. An answer that is not a string is shown by its
    // description.
    const auto& current = answer();
    if (current && current != PLQNullAnswerValue()) {
        auto text = std::dynamic_pointer_cast<fnd::String>(current);
        textField_->setText(text ? text->value() : current->description());
    } else if (defaultText_) {
        assignDefaultAnswer();
    } else {
        textField_->setText("");
    }
}

void PLQSurveyAnswerCellForTextField::assignDefaultAnswer() {
    if (!defaultText_) {
        return;
    }
    // The default becomes the stored answer as well as the visible text, so the cell has an answer
    // before anything is typed.
    plq_setAnswer(fnd::makeString(*defaultText_));
    textField_->setText(*defaultText_);
}

// --- Typing

bool PLQSurveyAnswerCellForTextField::textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                                             const std::string& replacement) {
    const std::string current = field.text();
    // If the range cannot be applied there is no value, and the replacement is then measured as if
    // added at the end.
    auto proposed = fnd::replacingCharacters(current, range, replacement).value_or(current + replacement);
    // Only growth is checked, so text already over the limit can still be shortened. Lengths are
    // in UTF-16 units, so many emoji count as 2 or more. With a maximum of 5, typing one letter
    // after "hello" gives 6 and is refused; a maximum below 1 sets no limit.
    if (fnd::utf16Length(proposed) > fnd::utf16Length(current)) {
        auto stripped = PLQTextWithoutLineBreaks(proposed);
        auto format = textFormat();
        if (format && format->maximumLength >= 1 && std::int64_t(fnd::utf16Length(stripped)) > format->maximumLength) {
            updateErrorLabelWithMessage(invalidMessageFor(stripped));
            return false;
        }
    }
    checkTextAndSetAnswer();
    return true;
}

void PLQSurveyAnswerCellForTextField::textFieldDidChange(ui::TextField&) {
    checkTextAndSetAnswer();
}

void PLQSurveyAnswerCellForTextField::checkTextAndSetAnswer() {
    const std::string text = textField_->text();
    auto step = this->step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    if (!text.empty() && format && format->isAnswerValidWithString(text)) {
        plq_setAnswer(fnd::makeString(text));
        return;
    }
    // Empty text, failed validation and a missing format all end here. The message is taken away
    // so that an unfinished entry is not marked while it is being typed; textFieldDidEndEditing
    // can put it back.
    plq_setAnswer(PLQNullAnswerValue());
    removeErrorMessage();
}

bool PLQSurveyAnswerCellForTextField::textFieldShouldReturn(ui::TextField& field) {
    // Giving up focus ends editing, which leads to the trimming and the check in
    // textFieldDidEndEditing.
    field.resignFirstResponder();
    return true;
}

bool PLQSurveyAnswerCellForTextField::textFieldShouldEndEditing(ui::TextField&) {
    return true;
}

void PLQSurveyAnswerCellForTextField::textFieldDidEndEditing(ui::TextField& field) {
    auto trimmed = fnd::trimmingWhitespaceAndNewlines(field.text());
    field.setText(trimmed);
    // Must run before the message is set, since for invalid text it clears the error line. "  ab "
    // is stored as "ab"; an entry of spaces leaves an empty field, the null answer and no message.
    checkTextAndSetAnswer();
    auto step = this->step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    if (!trimmed.empty() && format && !format->isAnswerValidWithString(trimmed)) {
        updateErrorLabelWithMessage(invalidMessageFor(trimmed));
    }
}

bool PLQSurveyAnswerCellForTextField::shouldContinue() const {
    const std::string text = textField_ ? textField_->text() : std::string();
    auto step = this->step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    // The format judges empty text here too, unlike at the end of editing. Without a format there
    // is nothing to fail, so the answer is yes.
    if (!format || format->isAnswerValidWithString(text)) {
        return true;
    }
    // The override is const, yet a refusal has to show its reason, which changes the label and the
    // constraints.
    const_cast<PLQSurveyAnswerCellForTextField*>(this)->updateErrorLabelWithMessage(invalidMessageFor(text));
    return false;
}

bool PLQSurveyAnswerCellForTextField::becomeFirstResponder() {
    return textField_ && textField_->becomeFirstResponder();
}

void PLQSurveyAnswerCellForTextField::traitCollectionDidChange(const ui::TraitCollection& previous) {
    PLQSurveyAnswerCell::traitCollectionDidChange(previous);
    contentView()->setLayoutMargins(PLQStandardLayoutMarginsForTableViewCell(shared_from_this()));
}

// --- Error line

void PLQSurveyAnswerCellForTextField::updateErrorLabelWithMessage(const std::optional<std::string>& message) {
    errorLabel_->setAttributedText(
        PLQErrorLineText(message, "exclamationmark.circle",
                         ui::SymbolConfiguration::withPointSize(errorSymbolPointSize, ui::FontWeight::regular,
                                                                ui::SymbolScale::medium)));
    auto elements = accessibilityElements().value_or(std::vector<fnd::Id>{});
    // Looked up first so that repeated messages do not list the label twice. It goes at the end,
    // after the field.
    if (std::find(elements.begin(), elements.end(), fnd::Id(errorLabel_)) == elements.end()) {
        elements.push_back(errorLabel_);
        setAccessibilityElements(elements);
    }
    setUpConstraints();
}

void PLQSurveyAnswerCellForTextField::removeErrorMessage() {
    if (!errorLabel_) {
        return;
    }
    errorLabel_->setAttributedText(std::nullopt);
    auto elements = accessibilityElements().value_or(std::vector<fnd::Id>{});
    // Takes the emptied label out of the accessibility list; if it was not listed, nothing
    // changes.
    std::erase(elements, fnd::Id(errorLabel_));
    setAccessibilityElements(elements);
}

void PLQSurveyAnswerCellForTextField::setUpConstraints() {
    if (!textField_ || !errorLabel_) {
        return;
    }
    // Switched off before constraints_ is overwritten; otherwise the old set would stay active
    // with no pointer left here to remove it.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = {
        textField_->leadingAnchor().constraintEqualTo(leadingAnchor(), fieldSideSpacing),
        textField_->trailingAnchor().constraintEqualTo(trailingAnchor(), -fieldSideSpacing),
        textField_->topAnchor().constraintEqualTo(topAnchor()),
        textField_->bottomAnchor().constraintEqualTo(errorLabel_->topAnchor(), errorOverlap),
        errorLabel_->leadingAnchor().constraintEqualTo(textField_->leadingAnchor()),
        errorLabel_->trailingAnchor().constraintEqualTo(textField_->trailingAnchor()),
        bottomAnchor().constraintEqualTo(errorLabel_->bottomAnchor(), errorBottomSpacing),
        fullWidthLayoutConstraint(textField_),
    };
    ui::LayoutConstraint::activate(constraints_);
}

} // namespace pollaris
