/*
 * Lets the user answer a survey question with free text, under an optional length limit, a
 * character count and a clear button. applyAnswerFormat caches the limit, the display flags and
 * the default text from the step's format, and prepareView then creates the views that these call
 * for. Edits are first checked in textViewShouldChangeTextInRange, then stored by textDidChange
 * and counted by updateTextCountLabel. The count label and the error line share the space under
 * the text, so setUpConstraints rebuilds the layout whenever a message is shown or removed.
 */
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForText.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "Pollaris/Common/Views/PLQErrorLine.h"
#include "Session/Session.h"
#include "foundation/UnicodeText.h"
#include "ui/Screen.h"

#include <algorithm>

namespace pollaris {

// Works on the bytes of UTF-8 text and drops line breaks without putting a space in their place,
// so "a\r\nb" becomes "ab". The length limit and the count both use this result, so line breaks
// are free.
std::string PLQTextWithoutLineBreaks(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            continue;
        }
        // U+0085, U+2028 and U+2029 break lines too.
        if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\x85') {
            ++i;
            continue;
        }
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // Together with the loop's own step this passes over all three bytes of the character.
            i += 2;
            continue;
        }
        result.push_back(c);
    }
    return result;
}

// Null without a step or when its format isn't a text format; callers treat the two alike.
std::shared_ptr<const PLQTextAnswerFormat> PLQSurveyAnswerCellForText::textFormat() const {
    auto step = this->step();
    return std::dynamic_pointer_cast<const PLQTextAnswerFormat>(step ? step->impliedAnswerFormat() : nullptr);
}

void PLQSurveyAnswerCellForText::setStep(const std::shared_ptr<PLQQuestionStep>& step) {
    PLQSurveyAnswerCell::setStep(step);
    // The cached limit, flags and default belong to the previous step until this call.
    applyAnswerFormat();
}

void PLQSurveyAnswerCellForText::applyAnswerFormat() {
    auto format = textFormat();
    if (!format) {
        // Zero means no limit: the count label and the length check both ask for at least 1.
        maximumLength_ = 0;
        return;
    }
    maximumLength_ = format->maximumLength;
    hideClearButton_ = format->hideClearButton;
    hideCountLabel_ = format->hideCharacterCountLabel;
    auto step = this->step();
    // The default text is resolved through the step's session when there is one and otherwise used
    // as written. The result is cached, so a value that changes in the session later shows up only
    // after this method runs again.
    if (!format->defaultTextAnswer) {
        defaultText_ = std::nullopt;
    } else if (step && step->bvSession) {
        defaultText_ = step->bvSession->resolveValue(*format->defaultTextAnswer);
    } else {
        defaultText_ = format->defaultTextAnswer;
    }
    // A step can be set before the view exists; prepareView calls this method again once it has
    // created the view, and the input traits are applied then.
    if (textView_) {
        format->applyTextInputTraits(*textView_);
    }
}

void PLQSurveyAnswerCellForText::addAccessibilityElement(const std::shared_ptr<ui::View>& view) {
    auto elements = accessibilityElements().value_or(std::vector<fnd::Id>{});
    // An error message can be replaced by another while it is showing, so the label may already be
    // in the list and must not be added twice.
    if (std::find(elements.begin(), elements.end(), fnd::Id(view)) == elements.end()) {
        elements.push_back(view);
    }
    setAccessibilityElements(elements);
}

void PLQSurveyAnswerCellForText::removeAccessibilityElement(const std::shared_ptr<ui::View>& view) {
    auto elements = accessibilityElements().value_or(std::vector<fnd::Id>{});
    std::erase(elements, fnd::Id(view));
    setAccessibilityElements(elements);
}

void PLQSurveyAnswerCellForText::prepareView() {
    std::vector<fnd::Id> elements;
    auto self = std::static_pointer_cast<PLQSurveyAnswerCellForText>(shared_from_this());
    std::weak_ptr<PLQSurveyAnswerCellForText> weak = self;
    // Each view is guarded by its own pointer, so a repeated call doesn't create it a second time.
    if (!textView_) {
        setPreservesSuperviewLayoutMargins(false);
        setLayoutMargins(PLQStandardLayoutMarginsForTableViewCell(self));
        textView_ = PLQAnswerTextView::create();
        textView_->setDelegate(std::static_pointer_cast<ui::TextViewDelegate>(self));
        textView_->setEditable(true);
        textView_->setBackgroundColor(ui::Color::secondarySystemGroupedBackground());
        addSubview(textView_);
        auto step = this->step();
        textView_->setPlaceholder(step ? step->placeholder : std::nullopt);
        textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Must run before answerDidChange, which may need the default text cached here, and before
        // the count label below, whose creation depends on the limit.
        applyAnswerFormat();
        answerDidChange();
        elements.push_back(textView_);
    }
    if (!bottomSeparator_) {
        bottomSeparator_ = ui::View::create();
        bottomSeparator_->setBackgroundColor(ui::Color::separator());
        bottomSeparator_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(bottomSeparator_);
    }
    if (!countLabel_ && maximumLength_ >= 1) {
        countLabel_ = ui::Label::create();
        countLabel_->setTextColor(ui::Color::label());
        // With a limit, the label is created even when the format hides the count. Its presence
        // lets updateTextCountLabel go on to remove errors, and setUpConstraints places the error
        // line only beside a hidden label.
        if (!hideCountLabel_) {
            elements.push_back(countLabel_);
            // The earlier answerDidChange ran before this label existed, so the first count has to
            // be set here.
            updateTextCountLabel();
            countLabel_->setHidden(false);
        } else {
            countLabel_->setHidden(true);
        }
        countLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(countLabel_);
    }
    if (!clearButton_ && !hideClearButton_) {
        clearButton_ = ui::Button::create(ui::ButtonType::system);
        clearButton_->setTitle(PLQLocalizedString("BUTTON_CLEAR"), ui::ControlState::normal);
        clearButton_->setBackgroundColor(ui::Color::clear());
        clearButton_->setTitleColor(tintColor(), ui::ControlState::normal);
        // The cell holds the button and the button holds this action, so a strong reference to the
        // cell would form a cycle that keeps them alive.
        clearButton_->addAction(ui::Action("clearTextView",
                                           [weak] {
                                               if (auto cell = weak.lock()) {
                                                   cell->clearTextView();
                                               }
                                           }),
                                ui::ControlEvents::touchUpInside);
        clearButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(clearButton_);
        elements.push_back(clearButton_);
    }
    if (!errorLabel_) {
        errorLabel_ = PLQMakeErrorLabel(ui::Color::systemOrange());
        errorLabel_->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
        errorLabel_->setAdjustsFontForContentSizeCategory(true);
        addSubview(errorLabel_);
    }
    setAccessibilityElements(elements);
    // Returns without effect unless the text view, separator and error label all exist, so it has
    // to follow their creation.
    setUpConstraints();
    PLQSurveyAnswerCell::prepareView();
}

void PLQSurveyAnswerCellForText::answerDidChange() {
    if (!textView_) {
        return;
    }
    const auto& current = answer();
    // A missing answer and the null value are treated alike, so either one brings in the default
    // text. The number cell gives its default only to a missing answer.
    const bool empty = !current || current == PLQNullAnswerValue();
    if (empty) {
        textView_->setText("");
    } else if (auto text = std::dynamic_pointer_cast<fnd::String>(current)) {
        textView_->setText(text->value());
    } else {
        textView_->setText(current->description());
    }
    // Runs after the view has been emptied, so the default text isn't wiped again, and before the
    // count, which then includes it.
    if (empty) {
        assignDefaultAnswer();
    }
    // A count that no longer matches the text would mislead.
    if (countLabel_ && !hideCountLabel_) {
        updateTextCountLabel();
    }
}

// Called from answerDidChange, which has already made sure that the text view exists.
void PLQSurveyAnswerCellForText::assignDefaultAnswer() {
    if (!defaultText_) {
        return;
    }
    plq_setAnswer(fnd::makeString(*defaultText_));
    textView_->setText(*defaultText_);
}

// --- Typing

void PLQSurveyAnswerCellForText::textViewDidChange(ui::TextView&) {
    textDidChange();
    updateTextCountLabel();
}

void PLQSurveyAnswerCellForText::textViewDidEndEditing(ui::TextView&) {
    // Stores the text once more when editing ends; the count is left alone.
    textDidChange();
}

void PLQSurveyAnswerCellForText::textDidChange() {
    const std::string& text = textView_->text();
    // Empty text becomes the null value, so an emptied answer isn't stored as an empty string.
    plq_setAnswer(text.empty() ? PLQNullAnswerValue() : fnd::Id(fnd::makeString(text)));
}

void PLQSurveyAnswerCellForText::updateTextCountLabel() {
    if (maximumLength_ < 1 || !countLabel_) {
        return;
    }
    // Counts UTF-16 units without line breaks: "ab", a line break and "cd" under a limit of 10
    // show "4/10", and an emoji such as U+1F600 counts as 2.
    auto used = fnd::utf16Length(PLQTextWithoutLineBreaks(textView_->text()));
    countLabel_->setText(std::to_string(used) + "/" + std::to_string(maximumLength_));
    // Also reached while the count is hidden, so an error about the limit goes away with the next
    // change to the text.
    if (errorLineShowsMessage()) {
        removeErrorMessage();
    }
}

void PLQSurveyAnswerCellForText::clearTextView() {
    textView_->setText("");
    // Repeats the steps of textViewDidChange, so the stored answer and the count follow the
    // emptied view.
    textDidChange();
    updateTextCountLabel();
}

bool PLQSurveyAnswerCellForText::textViewShouldChangeTextInRange(ui::TextView& view, fnd::Range range,
                                                                 const std::string& replacement) {
    const std::string current = view.text();
    // If the range doesn't fit the text, the replacement is taken as appended, so the length check
    // still has a text to judge.
    auto proposed = fnd::replacingCharacters(current, range, replacement).value_or(current + replacement);
    // An edit that doesn't lengthen the text is let through before the limit is checked. Otherwise
    // a text already over the limit, such as a long default, couldn't be shortened step by step.
    if (fnd::utf16Length(proposed) <= fnd::utf16Length(current)) {
        return true;
    }
    auto stripped = PLQTextWithoutLineBreaks(proposed);
    // With a limit of 5 and "hello" in the view, typing "x" makes 6 and is refused, while a line
    // break is accepted because the stripped text still has 5.
    if (maximumLength_ >= 1 && std::int64_t(fnd::utf16Length(stripped)) > maximumLength_) {
        // The error line has room only when the count is hidden; with a visible count the message
        // goes into an alert instead.
        if (hideCountLabel_) {
            updateErrorLabelWithMessage(PLQLocalizedString("MAX_WORD_COUNT_ERROR"));
        } else if (auto format = textFormat()) {
            showValidityAlertWithMessage(format->localizedInvalidValueStringWithAnswerString(stripped).value_or(""));
        }
        return false;
    }
    if (errorLineShowsMessage()) {
        removeErrorMessage();
    }
    return true;
}

bool PLQSurveyAnswerCellForText::shouldContinue() const {
    auto step = this->step();
    auto format = step ? step->impliedAnswerFormat() : nullptr;
    // The text in the view is judged, not the stored answer; before the view exists, that is an
    // empty string. Without a format the user may go on.
    const std::string text = textView_ ? textView_->text() : std::string();
    if (!format || format->isAnswerValidWithString(text)) {
        return true;
    }
    const_cast<PLQSurveyAnswerCellForText*>(this)->showValidityAlertWithMessage(
        format->localizedInvalidValueStringWithAnswerString(text).value_or(""));
    return false;
}

bool PLQSurveyAnswerCellForText::becomeFirstResponder() {
    return textView_ && textView_->becomeFirstResponder();
}

void PLQSurveyAnswerCellForText::traitCollectionDidChange(const ui::TraitCollection& previous) {
    PLQSurveyAnswerCell::traitCollectionDidChange(previous);
    setLayoutMargins(PLQStandardLayoutMarginsForTableViewCell(shared_from_this()));
}

double PLQSurveyAnswerCellForText::suggestedCellHeightForView(const std::shared_ptr<ui::View>&) const {
    return 180;
}

// --- Error line

bool PLQSurveyAnswerCellForText::errorLineShowsMessage() const {
    // Tolerates a missing label because prepareView updates the count, which asks this, before it
    // creates the error label.
    const auto& shown = errorLabel_ ? errorLabel_->attributedText() : std::nullopt;
    return shown && !shown->string().empty();
}

void PLQSurveyAnswerCellForText::updateErrorLabelWithMessage(const std::optional<std::string>& message) {
    errorLabel_->setAttributedText(PLQErrorLineText(message, "exclamationmark.circle.fill",
                                                    ui::SymbolConfiguration::withTextStyle(ui::TextStyle::footnote)));
    addAccessibilityElement(errorLabel_);
    // The layout asks errorLineShowsMessage whether to make room, so it can only be rebuilt after
    // the text has been set.
    setUpConstraints();
}

void PLQSurveyAnswerCellForText::removeErrorMessage() {
    // Cleared before the constraints are rebuilt; with the text still in place, the layout would
    // go on reserving the line.
    errorLabel_->setAttributedText(std::nullopt);
    removeAccessibilityElement(errorLabel_);
    setUpConstraints();
}

// --- Layout

void PLQSurveyAnswerCellForText::setUpConstraints() {
    if (!textView_ || !errorLabel_ || !bottomSeparator_) {
        return;
    }
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = {textView_->topAnchor().constraintEqualTo(topAnchor(), textViewInset),
                    textView_->leadingAnchor().constraintEqualTo(leadingAnchor(), textViewInset),
                    textView_->trailingAnchor().constraintEqualTo(trailingAnchor(), -textViewInset),
                    textView_->heightAnchor().constraintGreaterThanOrEqualToConstant(textViewMinimumHeight)};

    // The next steps pick the view that the cell's bottom edge is tied to. Later choices override
    // earlier ones: the clear button replaces the count, and the error line replaces the button,
    // but only while no count is shown.
    const bool countShown = countLabel_ && !countLabel_->isHidden();
    const bool clearShown = clearButton_ && !clearButton_->isHidden();
    const bool errorShown = errorLineShowsMessage();
    std::shared_ptr<ui::View> bottom;
    if (countShown) {
        bottom = countLabel_;
    }
    if (clearShown) {
        bottom = clearButton_;
    }
    if (errorShown && !countShown) {
        bottom = errorLabel_;
    }
    // A label that exists but is hidden, with no button and no error, leaves the separator as the
    // lowest view. Without a label the text view itself takes that place further down, and the
    // separator gets no constraints.
    if (!bottom && countLabel_) {
        bottom = bottomSeparator_;
    }

    if (bottom) {
        // The separator's height is one device pixel: at a screen scale of 2 it is 1 / 2 = 0.5
        // points.
        constraints_.insert(
            constraints_.end(),
            {bottomSeparator_->topAnchor().constraintEqualTo(textView_->bottomAnchor(), separatorTopSpacing),
             bottomSeparator_->leadingAnchor().constraintEqualTo(leadingAnchor()),
             bottomSeparator_->trailingAnchor().constraintEqualTo(trailingAnchor()),
             bottomSeparator_->heightAnchor().constraintEqualToConstant(1 / ui::Screen::main().scale())});
    }
    if (bottom && bottom != bottomSeparator_) {
        if (countShown) {
            constraints_.insert(
                constraints_.end(),
                {countLabel_->topAnchor().constraintEqualTo(bottomSeparator_->bottomAnchor(), bottomItemTopSpacing),
                 countLabel_->leadingAnchor().constraintEqualTo(textView_->leadingAnchor()),
                 countLabel_->heightAnchor().constraintGreaterThanOrEqualToConstant(bottomItemMinimumHeight)});
        }
        if (clearShown) {
            constraints_.insert(
                constraints_.end(),
                {clearButton_->topAnchor().constraintEqualTo(bottomSeparator_->bottomAnchor(), bottomItemTopSpacing),
                 clearButton_->trailingAnchor().constraintEqualTo(textView_->trailingAnchor()),
                 clearButton_->heightAnchor().constraintGreaterThanOrEqualToConstant(bottomItemMinimumHeight)});
        }
        if (errorShown && countLabel_ && countLabel_->isHidden()) {
            // The message must not be squeezed vertically, so a long one makes the cell grow
            // instead of being cut off.
            errorLabel_->setContentCompressionResistancePriority(ui::LayoutPriority::required,
                                                                 ui::LayoutAxis::vertical);
            constraints_.insert(
                constraints_.end(),
                {errorLabel_->leadingAnchor().constraintEqualTo(textView_->leadingAnchor()),
                 errorLabel_->topAnchor().constraintEqualTo(bottomSeparator_->bottomAnchor(), bottomItemTopSpacing),
                 errorLabel_->heightAnchor().constraintGreaterThanOrEqualToConstant(bottomItemMinimumHeight)});
            if (clearButton_) {
                // Error and button share a row. The button keeps its full width, and a long
                // message wraps in the space to its left.
                clearButton_->setContentCompressionResistancePriority(ui::LayoutPriority::required,
                                                                      ui::LayoutAxis::horizontal);
                constraints_.push_back(errorLabel_->trailingAnchor().constraintEqualTo(clearButton_->leadingAnchor(),
                                                                                       -errorToClearButtonSpacing));
            } else {
                constraints_.push_back(errorLabel_->trailingAnchor().constraintEqualTo(trailingAnchor()));
            }
        }
    }
    if (!bottom) {
        bottom = textView_;
    }
    // The cell must reach at least this far below the lowest view but may be taller, so a larger
    // height from outside doesn't conflict.
    constraints_.push_back(bottomAnchor().constraintGreaterThanOrEqualTo(
        bottom->bottomAnchor(), bottom == bottomSeparator_ ? bottomSpacingUnderSeparator : bottomSpacing));
    constraints_.push_back(fullWidthLayoutConstraint(textView_));
    ui::LayoutConstraint::activate(constraints_);
}

} // namespace pollaris
