/*
 * Runs a multi-line text row that grows with its content and stores the text at each edit. The
 * item's format supplies the default text, the length limit and the text view's traits;
 * applyAnswerFormat runs both when the item is set and in cellInit, since either may find the
 * other half not there yet. An edit is first accepted or refused by
 * textViewShouldChangeTextInRange, then textViewDidChange adjusts the table if the number of lines
 * changed and stores the answer. The placeholder is swapped in and out of the text view as editing
 * ends and begins.
 */
#include "Pollaris/Common/Views/PLQFormItemTextCell.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQFormItemTextFieldCell.h"
#include "foundation/Boxed.h"
#include "foundation/UnicodeText.h"

namespace pollaris {

namespace {

// The pieces of the text between line-break characters.
double textAreaLineCount(const std::string& text) {
    // Starts at one, so empty text counts as one line and "a\nb" as two; a trailing break adds a
    // line as well.
    double count = 1;
    for (char32_t scalar : fnd::unicodeScalars(text)) {
        if (fnd::isNewline(scalar)) {
            ++count;
        }
    }
    return count;
}

} // namespace

void PLQFormItemTextCell::setFormItem(const std::shared_ptr<PLQFormItem>& formItem) {
    PLQFormItemCell::setFormItem(formItem);
    applyAnswerFormat();
}

void PLQFormItemTextCell::cellInit() {
    PLQFormItemCell::cellInit();
    lastSeenLineCount_ = 1;
    labelLabel()->setText(std::nullopt);
    textView_ = PLQFormTextView::create();
    textView_->setBackgroundColor(std::nullopt);
    textView_->setKeyboardDismissMode(ui::KeyboardDismissMode::interactive);
    textView_->setDelegate(std::static_pointer_cast<PLQFormItemTextCell>(shared_from_this()));
    textView_->setContentInset({-5, -4, -5, 0});
    textView_->setTextAlignment(ui::TextAlignment::natural);
    // With scrolling off the text view takes the height of its content, which lets the constraints
    // grow the row.
    textView_->setScrollEnabled(false);
    textView_->setPlaceholder(formItem() ? formItem()->placeholder : std::nullopt);
    // Loads the default text first, because answerDidChange assigns it when the row has no answer.
    applyAnswerFormat();
    answerDidChange();
    containerView()->addSubview(textView_);
    setUpConstraints();
}

void PLQFormItemTextCell::setUpConstraints() {
    // Drops the previous set, so calling this again does not leave two sets of constraints active.
    ui::LayoutConstraint::deactivate(textViewConstraints_);
    textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const double inset = separatorInset() ? separatorInset()->left : PLQSurveyItemMargin;
    const auto& container = containerView();
    auto minimum = contentView()->heightAnchor().constraintGreaterThanOrEqualToConstant(minimumContentHeight);
    minimum->setPriority(ui::LayoutPriority::defaultHigh);
    textViewConstraints_ = {
        textView_->leftAnchor().constraintEqualTo(container->leftAnchor(), inset),
        textView_->rightAnchor().constraintEqualTo(container->rightAnchor(), -inset),
        textView_->topAnchor().constraintEqualTo(container->topAnchor(), verticalMargin),
        container->bottomAnchor().constraintEqualTo(textView_->bottomAnchor(), verticalMargin),
        minimum,
    };
    ui::LayoutConstraint::activate(textViewConstraints_);
}

void PLQFormItemTextCell::applyAnswerFormat() {
    auto format =
        std::dynamic_pointer_cast<const PLQTextAnswerFormat>(formItem() ? formItem()->impliedAnswerFormat() : nullptr);
    if (!format) {
        // Zero means no limit; the length checks apply only from 1 upwards.
        maximumLength_ = 0;
        return;
    }
    defaultTextAnswer_ = PLQFormItemDefaultText(format, step());
    maximumLength_ = format->maximumLength;
    if (!textView_) {
        return;
    }
    PLQApplyTextFormatTraits(*textView_, *format);
}

void PLQFormItemTextCell::answerDidChange() {
    if (!textView_) {
        return;
    }
    const auto& current = answer();
    // Two kinds of empty are kept apart. The null answer value means the text was emptied and
    // shows nothing, while a missing answer lets the default text in below.
    const bool shown = current && current != PLQNullAnswerValue();
    textView_->setText(shown ? PLQTextOf(current).value_or(current->description()) : std::string());
    if (!current) {
        assignDefaultAnswer();
    }
}

void PLQFormItemTextCell::assignDefaultAnswer() {
    if (!defaultTextAnswer_) {
        return;
    }
    std::string text = *defaultTextAnswer_;
    // Text set from code does not pass the edit check, so the default is cut here. Lengths are in
    // UTF-16 units: with a limit of 5, "example" becomes "examp", and an emoji outside the basic
    // plane counts as two.
    if (maximumLength_ >= 1 && fnd::utf16Length(text) > std::size_t(maximumLength_)) {
        text = PLQTextCutToLength(text, std::size_t(maximumLength_));
    }
    plq_setAnswer(fnd::makeString(text));
    textView_->setText(text);
}

void PLQFormItemTextCell::inputValueDidChange() {
    const std::string& text = textView_->text();
    // Emptied text is stored as the null answer value and not as a missing answer, so the default
    // does not come back.
    plq_setAnswer(text.empty() ? PLQNullAnswerValue() : fnd::Id(fnd::makeString(text)));
    PLQFormItemCell::inputValueDidChange();
}

bool PLQFormItemTextCell::becomeFirstResponder() {
    return textView_->becomeFirstResponder();
}

bool PLQFormItemTextCell::resignFirstResponder() {
    PLQFormItemCell::resignFirstResponder();
    textView_->resignFirstResponder();
    return true;
}

bool PLQFormItemTextCell::textViewShouldChangeTextInRange(ui::TextView& view, fnd::Range range,
                                                          const std::string& replacement) {
    auto changed = fnd::replacingCharacters(view.text(), range, replacement);
    // An edit that cannot be applied to the current text is refused.
    if (!changed) {
        return false;
    }
    // Only growth is checked, so text already over the limit can still be shortened. With a limit
    // of 5, going from 7 units to 6 is accepted, but going from 7 to 8 is refused with an alert.
    // The limit is measured on the text without its line breaks.
    if (fnd::utf16Length(*changed) > fnd::utf16Length(view.text())) {
        std::string single = PLQTextWithoutLineBreaks(*changed);
        if (maximumLength_ >= 1 && fnd::utf16Length(single) > std::size_t(maximumLength_)) {
            auto format = formItem() ? formItem()->impliedAnswerFormat() : nullptr;
            auto message = format ? format->localizedInvalidValueStringWithAnswerString(single) : std::nullopt;
            showValidityAlertWithMessage(message.value_or(""));
            return false;
        }
    }
    return true;
}

void PLQFormItemTextCell::textViewDidChange(ui::TextView& view) {
    const double lines = textAreaLineCount(view.text());
    if (lines != lastSeenLineCount_) {
        lastSeenLineCount_ = lines;
        if (auto table = parentTableView()) {
            // An empty update block makes the table measure its rows again without reloading them,
            // so the text view keeps the focus. The caret is scrolled into view afterwards, when
            // the new heights apply.
            table->beginUpdates();
            table->endUpdates();
            const auto& selection = view.selectedTextRange();
            const auto caret = view.caretRect(selection ? selection->start : view.endOfDocument());
            table->scrollRectToVisible(view.convertTo(caret, table), true);
        }
    }
    // Outside the line-count test, so an edit within one line is stored too.
    inputValueDidChange();
}

void PLQFormItemTextCell::textViewDidBeginEditing(ui::TextView& view) {
    // The colour is the only sign that the text is the placeholder and not the user's, so this
    // test and textViewDidEndEditing must go on using the same one.
    if (view.textColor() == placeholderColor()) {
        view.setText("");
        view.setTextColor(ui::Color::label());
    }
    if (auto target = delegate()) {
        target->formItemCellDidBecomeFirstResponder(*this);
    }
}

void PLQFormItemTextCell::textViewDidEndEditing(ui::TextView& view) {
    if (view.text().empty()) {
        // The placeholder goes in as ordinary text, and this method stores no answer from it.
        view.setText(formItem() && formItem()->placeholder ? *formItem()->placeholder : std::string());
        view.setTextColor(placeholderColor());
    }
    if (auto target = delegate()) {
        target->formItemCellDidResignFirstResponder(*this);
    }
}

} // namespace pollaris
