/*
 * Lets the user answer a survey question by typing a number, and keeps the field's text, the
 * stored answer and the don't-know button in step. prepareView builds the views through the
 * virtual numberCell_initialize, then answerDidChange carries the stored answer into the field. In
 * the other direction an edit reaches valueFieldDidChange, which sanitises the text and stores it
 * through setAnswerWithText. Return and shouldContinue check the answer and show an error line
 * when it is refused; a later edit that makes it valid removes the line.
 */
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForNumber.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQErrorLine.h"
#include "foundation/Locale.h"
#include "ui/AttributedString.h"
#include "ui/Image.h"

#include <cmath>

namespace pollaris {

namespace {

// A null pointer means that nothing has been answered yet; it matches neither this marker nor the
// null value that stands for an emptied field.
bool numberCellIsDontKnow(const fnd::Id& answer) {
    return answer && answer == PLQDontKnowAnswer::answer();
}

bool numberCellIsNullValue(const fnd::Id& answer) {
    return answer && answer == PLQNullAnswerValue();
}

// The format's message for the field's text ("12 is above the highest allowed value, 8."), as a form's number row
// says it; none without a format or text.
std::optional<std::string> numberCellInvalidValueMessage(const PLQSurveyAnswerCellForNumber& cell) {
    auto step = cell.step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    auto field = cell.textField();
    return format && field ? format->localizedInvalidValueStringWithAnswerString(field->text()) : std::nullopt;
}

} // namespace

// The notification centre holds the observer on its own, so it has to be taken out here. The token
// is empty if the cell was never initialised.
PLQSurveyAnswerCellForNumber::~PLQSurveyAnswerCellForNumber() {
    if (localeToken_) {
        fnd::NotificationCenter::defaultCenter()->removeObserver(*localeToken_);
    }
}

// Null when there is no step and also when its format is of another kind, so callers need only one
// check.
std::shared_ptr<const PLQNumericAnswerFormat> PLQSurveyAnswerCellForNumber::impliedNumericFormat() const {
    auto step = this->step();
    return std::dynamic_pointer_cast<const PLQNumericAnswerFormat>(step ? step->impliedAnswerFormat() : nullptr);
}

// Null until numberCell_initialize has run, which is how prepareView tells whether the views still
// have to be built.
std::shared_ptr<ui::TextField> PLQSurveyAnswerCellForNumber::textField() const {
    return textFieldView_ ? textFieldView_->textField() : nullptr;
}

void PLQSurveyAnswerCellForNumber::prepareView() {
    if (!textField()) {
        numberCell_initialize();
    }
    // Has to follow the building of the views, since it returns at once while there is no field.
    answerDidChange();
    PLQSurveyAnswerCell::prepareView();
}

// Needs a cell already owned by a shared pointer because of shared_from_this, so it can't run from
// a constructor. An override should call this version before it touches the field, which is
// created here.
void PLQSurveyAnswerCellForNumber::numberCell_initialize() {
    auto step = this->step();
    const auto questionType = step ? step->questionType() : PLQQuestionType::None;
    numberFormatter_ = PLQDecimalNumberFormatter();
    // Shown text must read back through the same locale that sanitising and validation use.
    numberFormatter_.setLocale(fnd::Locale::current());
    auto self = std::static_pointer_cast<PLQSurveyAnswerCellForNumber>(shared_from_this());
    // The callbacks below hold the cell weakly. A strong reference in the observer would keep the
    // cell alive, and the destructor that removes the observer would never run.
    std::weak_ptr<PLQSurveyAnswerCellForNumber> weak = self;
    // The guard keeps a second initialisation from registering a second observer.
    if (!localeToken_) {
        // Not registered under the cell: the keyboard registration replaces whatever the cell registered.
        localeToken_ = fnd::NotificationCenter::defaultCenter()->addObserver(
            std::string(fnd::Locale::currentLocaleDidChangeNotification), nullptr,
            [weak](const fnd::Notification& notification) {
                if (auto cell = weak.lock()) {
                    cell->localeDidChange(notification);
                }
            });
    }

    textFieldView_ = PLQTextFieldView::create();
    auto format = impliedNumericFormat();
    textFieldView_->setHideUnitWhenAnswerEmpty(format ? format->hideUnitWhenAnswerIsEmpty() : true);
    auto field = textFieldView_->textField();
    field->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self));
    field->setAllowsSelection(true);
    // The negative minimum is tested first so that it wins over the pads: a decimal question with
    // a minimum of -10 gets the punctuation keyboard, while a currency question keeps the decimal
    // pad whatever its minimum.
    if (format && format->hasNegativeMinimum() && questionType != PLQQuestionType::Currency) {
        // Number and decimal pads have no minus sign.
        field->setKeyboardType(ui::KeyboardType::numbersAndPunctuation);
    } else if (questionType == PLQQuestionType::Decimal || questionType == PLQQuestionType::Currency) {
        field->setKeyboardType(ui::KeyboardType::decimalPad);
    } else if (questionType == PLQQuestionType::Integer) {
        field->setKeyboardType(ui::KeyboardType::numberPad);
    }
    field->addAction(ui::Action("valueFieldDidChange",
                                [weak] {
                                    if (auto cell = weak.lock()) {
                                        cell->valueFieldDidChange();
                                    }
                                }),
                     ui::ControlEvents::editingChanged);
    addSubview(textFieldView_);

    errorLabel_ = PLQMakeErrorLabel(ui::Color::systemRed());
    addSubview(errorLabel_);

    if (step && step->answerFormat && step->answerFormat->shouldShowDontKnowButton()) {
        setUpDontKnowButton();
    }

    setLayoutMargins(PLQStandardLayoutMarginsForTableViewCell(self));
    textFieldView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Comes last because the constraints tie together the views added above, the optional button
    // included.
    setUpConstraints();
}

// The caller must have checked that the step and its answerFormat exist, as both are used here
// unchecked.
void PLQSurveyAnswerCellForNumber::setUpDontKnowButton() {
    auto step = this->step();
    if (!dontKnowButton_) {
        dontKnowButton_ =
            PLQMakeDontKnowButton(std::static_pointer_cast<PLQSurveyAnswerCellForNumber>(shared_from_this()),
                                  step->answerFormat->customDontKnowButtonText);
    }
    if (!dividerView_) {
        dividerView_ = std::make_shared<ui::View>();
        dividerView_->setBackgroundColor(ui::Color::separator());
        dividerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    addSubview(dividerView_);
    addSubview(dontKnowButton_);
    // A restored don't-know answer switches the button on here. When answerDidChange later calls
    // dontKnowButtonWasPressed, that method finds it active and returns, so the answer isn't
    // stored again.
    if (numberCellIsDontKnow(answer())) {
        dontKnowButton_->setButtonActive();
    }
}

void PLQSurveyAnswerCellForNumber::setUpConstraints() {
    if (!textFieldView_) {
        return;
    }
    // The previous set is released first; otherwise each rebuild, such as the one after an error
    // message, would leave old and new constraints active together.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = {
        textFieldView_->topAnchor().constraintEqualTo(topAnchor(), fieldTopSpacing),
        textFieldView_->leftAnchor().constraintEqualTo(leftAnchor(), fieldSideSpacing),
        textFieldView_->rightAnchor().constraintEqualTo(rightAnchor(), -fieldSideSpacing),
        textFieldView_->heightAnchor().constraintGreaterThanOrEqualToConstant(fieldMinimumHeight),
        errorLabel_->topAnchor().constraintEqualTo(textFieldView_->bottomAnchor(), errorTopSpacing),
        errorLabel_->leftAnchor().constraintEqualTo(textFieldView_->leftAnchor()),
        errorLabel_->rightAnchor().constraintEqualTo(rightAnchor()),
    };
    // The divider and button hang from the bottom of the error label, so a message that takes more
    // lines pushes them down instead of covering them.
    if (dontKnowButton_ && dividerView_) {
        auto area = PLQDontKnowAreaConstraints(*this, *dividerView_, *dontKnowButton_, errorLabel_->bottomAnchor(),
                                               dividerTopSpacing, buttonTopSpacing);
        constraints_.insert(constraints_.end(), area.begin(), area.end());
    }
    ui::LayoutConstraint::activate(constraints_);
    setNeedsLayout();
}

std::vector<ui::LayoutConstraintPtr>
PLQSurveyAnswerCellForNumber::suggestedCellHeightConstraintsForView(const std::shared_ptr<ui::View>& view) {
    (void)view;
    // The bottom margin is taken off the wanted spacing. With a margin of 8, the constant is 16 -
    // 8 = 8 under the button or 10 - 8 = 2 under the error line.
    const double margin = layoutMargins().bottom;
    if (dontKnowButton_) {
        return {bottomAnchor().constraintEqualTo(dontKnowButton_->bottomAnchor(), buttonBottomSpacing - margin)};
    }
    return {bottomAnchor().constraintEqualTo(errorLabel_->bottomAnchor(), errorBottomSpacing - margin)};
}

void PLQSurveyAnswerCellForNumber::traitCollectionDidChange(const ui::TraitCollection& previous) {
    PLQSurveyAnswerCell::traitCollectionDidChange(previous);
    setLayoutMargins(PLQStandardLayoutMarginsForTableViewCell(shared_from_this()));
}

std::string PLQSurveyAnswerCellForNumber::stringFromNumber(const fnd::Number& number) const {
    return numberFormatter_.string(number.doubleValue());
}

// The result is a floating number even for whole input, so "5" gives 5.0; text the formatter can't
// read gives null.
std::shared_ptr<fnd::Number> PLQSurveyAnswerCellForNumber::numberFromString(const std::string& text) const {
    auto number = numberFormatter_.number(text);
    return number ? fnd::Number::floating(*number) : nullptr;
}

std::string PLQSurveyAnswerCellForNumber::sanitizedText(const std::string& text) const {
    auto format = impliedNumericFormat();
    return format ? format->sanitizedTextFieldText(text, numberFormatter_.decimalSeparator()) : text;
}

void PLQSurveyAnswerCellForNumber::setAnswerWithText(const std::string& text) {
    if (text.empty()) {
        plq_setAnswer(PLQNullAnswerValue());
        return;
    }
    // Typed text is not read through numberFromString, so a subclass that changes how text is read
    // must override this method as well, as the currency cell does.
    plq_setAnswer(fnd::Number::floating(PLQDecimalNumberInCurrentLocale(text)));
}

// Relies on defaultNumericAnswer_, which answerDidChange refreshes from the format before it calls
// this. Without a default, the answer and the field stay as they are.
void PLQSurveyAnswerCellForNumber::assignDefaultAnswer() {
    if (!defaultNumericAnswer_) {
        return;
    }
    plq_setAnswer(defaultNumericAnswer_);
    if (auto field = textField()) {
        field->setText(stringFromNumber(*defaultNumericAnswer_));
    }
}

void PLQSurveyAnswerCellForNumber::answerDidChange() {
    auto field = textFieldView_ ? textFieldView_->textField() : nullptr;
    if (!field) {
        return;
    }
    auto format = impliedNumericFormat();
    defaultNumericAnswer_ = format ? format->defaultNumericAnswer() : nullptr;
    auto step = this->step();
    std::optional<std::string> placeholder = format ? format->placeholder() : std::nullopt;
    // The format's placeholder wins, then the step's, and the localized general text is the last
    // resort.
    if (!placeholder && step) {
        placeholder = step->placeholder;
    }
    field->setManageUnitAndPlaceholder(true);
    field->setUnit(format && format->unit() ? *format->unit() : std::string());
    field->setPlaceholder(placeholder ? *placeholder : PLQLocalizedString("PLACEHOLDER_TEXT_OR_NUMBER"));

    const auto& current = answer();
    // The order of the branches matters. The two marker answers are caught first, or the last
    // branch would show their description as text. A missing answer takes the default only while
    // the don't-know button is inactive.
    if (numberCellIsDontKnow(current)) {
        dontKnowButtonWasPressed();
    } else if (numberCellIsNullValue(current)) {
        // The user emptied the field; what it shows stays.
    } else if (dontKnowButton_ && dontKnowButton_->isDontKnowButtonActive()) {
    } else if (!current) {
        assignDefaultAnswer();
    } else if (auto number = std::dynamic_pointer_cast<fnd::Number>(current)) {
        field->setText(stringFromNumber(*number));
    } else {
        field->setText(current->description());
    }
}

// The null value and don't-know pass without a look at the text. Otherwise the format judges the
// field's text, not the stored number, and without a format the answer is invalid.
bool PLQSurveyAnswerCellForNumber::isAnswerValid() const {
    const auto& current = answer();
    if (numberCellIsNullValue(current) || numberCellIsDontKnow(current)) {
        return true;
    }
    auto step = this->step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    auto field = textField();
    return format && format->isAnswerValidWithString(field ? std::optional<std::string>(field->text()) : std::nullopt);
}

bool PLQSurveyAnswerCellForNumber::shouldContinue() const {
    const bool valid = isAnswerValid();
    if (!valid) {
        // The method is const, yet a refusal has to show its reason on the error line, hence the
        // cast.
        const_cast<PLQSurveyAnswerCellForNumber*>(this)->updateErrorLabelWithMessage(
            numberCellInvalidValueMessage(*this));
    }
    return valid;
}

void PLQSurveyAnswerCellForNumber::updateErrorLabelWithMessage(const std::optional<std::string>& message) {
    auto shown = PLQErrorLineText(
        message, "exclamationmark.circle",
        ui::SymbolConfiguration::withPointSize(errorSymbolPointSize, ui::FontWeight::regular, ui::SymbolScale::medium));
    errorLabel_->setAttributedText(shown);
    setUpConstraints();
}

// Looks at both the attributed and the plain text, the same two that clearErrorLabel resets.
bool PLQSurveyAnswerCellForNumber::errorLabelShowsSomething() const {
    const auto& shown = errorLabel_->attributedText();
    return (shown && !shown->string().empty()) || !errorLabel_->text().value_or("").empty();
}

void PLQSurveyAnswerCellForNumber::clearErrorLabel() {
    errorLabel_->setAttributedText(std::nullopt);
    errorLabel_->setText(std::nullopt);
}

void PLQSurveyAnswerCellForNumber::valueFieldDidChange() {
    auto field = textField();
    if (!field) {
        return;
    }
    auto sanitized = sanitizedText(field->text());
    if (sanitized != field->text()) {
        field->setText(sanitized);
    }
    // Must come before the validity check, which accepts a stored null value without reading the
    // text. If "12" is typed into an emptied field with a maximum of 8, checking first would still
    // see the null value and call the answer valid.
    setAnswerWithText(field->text());
    // Typing can remove an error but doesn't raise one; that is left to the return key and
    // shouldContinue.
    if (isAnswerValid() && errorLabelShowsSomething()) {
        clearErrorLabel();
        setUpConstraints();
    }
    if (dontKnowButton_ && dontKnowButton_->isDontKnowButtonActive()) {
        dontKnowButton_->setButtonInactive();
    }
}

void PLQSurveyAnswerCellForNumber::dontKnowButtonWasPressed() {
    if (!dontKnowButton_ || dontKnowButton_->isDontKnowButtonActive()) {
        return;
    }
    // The button has to be active before textFieldShouldClear runs below, because that method
    // reads its state to choose between don't-know and the null value.
    dontKnowButton_->setButtonActive();
    auto field = textField();
    field->setText("");
    if (field->isFirstResponder()) {
        field->resignFirstResponder();
    }
    // Giving up focus can end editing, and textFieldDidEndEditing then stores the null value for
    // the emptied field. Storing don't-know as the last step makes it the answer that remains.
    textFieldShouldClear(*field);
}

bool PLQSurveyAnswerCellForNumber::becomeFirstResponder() {
    auto field = textField();
    return field && field->becomeFirstResponder();
}

void PLQSurveyAnswerCellForNumber::localeDidChange(const fnd::Notification& notification) {
    (void)notification;
    // The stored answer is a number, not text, so it only has to be shown again: 2.5 can change
    // from "2.5" to "2,5" without a change to the answer.
    numberFormatter_.setLocale(fnd::Locale::current());
    answerDidChange();
}

bool PLQSurveyAnswerCellForNumber::textFieldShouldReturn(ui::TextField& field) {
    const bool valid = isAnswerValid();
    if (valid) {
        field.resignFirstResponder();
    } else {
        // An invalid answer keeps the focus in the field and shows the reason under it.
        updateErrorLabelWithMessage(numberCellInvalidValueMessage(*this));
    }
    return valid;
}

bool PLQSurveyAnswerCellForNumber::textFieldShouldEndEditing(ui::TextField& field) {
    (void)field;
    // Editing may end with an invalid answer in the field; shouldContinue is what holds the user
    // back.
    return true;
}

void PLQSurveyAnswerCellForNumber::textFieldDidEndEditing(ui::TextField& field) {
    setAnswerWithText(field.text());
}

void PLQSurveyAnswerCellForNumber::textFieldDidBeginEditing(ui::TextField& field) {
    (void)field;
    // Only the button changes here, and the stored answer stays don't-know for now. If the user
    // leaves the field without typing, textFieldDidEndEditing replaces it with the null value.
    if (dontKnowButton_ && dontKnowButton_->isDontKnowButtonActive()) {
        dontKnowButton_->setButtonInactive();
    }
}

bool PLQSurveyAnswerCellForNumber::textFieldShouldClear(ui::TextField& field) {
    (void)field;
    // Also serves as the last step of dontKnowButtonWasPressed, the case in which the button is
    // active.
    const bool dontKnow = dontKnowButton_ && dontKnowButton_->isDontKnowButtonActive();
    plq_setAnswer(dontKnow ? fnd::Id(PLQDontKnowAnswer::answer()) : PLQNullAnswerValue());
    return true;
}

} // namespace pollaris
