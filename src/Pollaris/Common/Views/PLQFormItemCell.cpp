/*
 * Implements a form row that holds an answer, draws its card background and shows errors, and a
 * variant of it built around a text field. Initialisation stores the answer, makes the label and
 * container, lets cellInit add the specific controls and then announces the answer to them.
 * Answers set from outside go to the controls through answerDidChange, while the user's input goes
 * to the delegate through plq_setAnswer. The text-field variant is its field's delegate, and it
 * turns editing events into answers, validation messages and, if offered, the "don't know" choice.
 * Changes of error text rebuild constraints and usually make the table measure the row again.
 */
#include "Pollaris/Common/Views/PLQFormItemCell.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQCardLayers.h"
#include "Pollaris/Common/Views/PLQErrorLine.h"
#include "foundation/Exception.h"
#include "foundation/UnicodeText.h"
#include "ui/Accessibility.h"
#include "ui/Application.h"
#include "ui/GestureRecognizers.h"
#include "ui/Screen.h"
#include "ui/TextMeasurement.h"

#include <functional>

namespace pollaris {

namespace {

// The row's container, which redraws the card once it has its frame (it is laid out after the cell).
class FormItemContainerView : public ui::View {
public:
    // Called after each layout pass of the container, when its bounds are current.
    std::function<void()> didLayout;
    void layoutSubviews() override {
        View::layoutSubviews();
        if (didLayout) {
            didLayout();
        }
    }
};

// A null answer means nothing has been given, and does not count as "don't know".
bool formItemCellIsDontKnow(const fnd::Id& answer) {
    return answer && answer == PLQDontKnowAnswer::answer();
}

} // namespace

// --- Form item cell

void PLQFormItemCell::initWithFormItem(const std::shared_ptr<PLQFormStep>& formStep,
                                       const std::shared_ptr<PLQFormItem>& formItem, fnd::Id answer,
                                       double maxLabelWidth, const std::shared_ptr<PLQFormItemCellDelegate>& delegate) {
    delegate_ = delegate;
    maxLabelWidth_ = maxLabelWidth;
    // Stored before cellInit runs, because the text-field variant reads the answer there to decide
    // whether the "don't know" button starts active.
    storeAnswer(answer);
    setStep(formStep);
    setFormItem(formItem);

    labelLabel_ = PLQCaption1Label::create();
    labelLabel_->setText(formItem ? formItem->text() : std::nullopt);
    labelLabel_->setNumberOfLines(0);
    labelLabel_->setMinimumScaleFactor(labelMinimumScaleFactor);
    setBackgroundColor(ui::Color::clear());

    auto container = std::make_shared<FormItemContainerView>();
    // The cell owns the container and the container owns this callback, so the cell is captured
    // weakly to avoid a cycle.
    container->didLayout =
        [weak = std::weak_ptr<PLQFormItemCell>(std::static_pointer_cast<PLQFormItemCell>(shared_from_this()))] {
            if (auto cell = weak.lock()) {
                cell->setMaskLayers();
            }
        };
    containerView_ = container;
    containerView_->addSubview(labelLabel_);
    contentView()->addSubview(containerView_);
    // The container and label must exist by now: setupConstraints pins the container, and the
    // text-field variant's cellInit adds its own views to it and configures the label.
    setupConstraints();
    cellInit();
    // Repeated at the end so that answerDidChange runs when the controls exist. It does not go
    // through the delegate call in plq_setAnswer.
    setAnswer(answer_);
}

void PLQFormItemCell::storeAnswer(const fnd::Id& answer) {
    // Keeps a copy, so later changes to the caller's object do not reach the cell. Null clears the
    // answer.
    answer_ = answer ? answer->copy() : nullptr;
}

// The route for answers that come from outside: the controls are refreshed, and this method does
// not itself tell the delegate.
void PLQFormItemCell::setAnswer(const fnd::Id& answer) {
    storeAnswer(answer);
    answerDidChange();
}

// The route for answers that come from the controls: the delegate is told, but answerDidChange is
// not called, so the input is not refreshed while the user is working in it.
void PLQFormItemCell::plq_setAnswer(const fnd::Id& answer) {
    storeAnswer(answer);
    if (auto target = delegate()) {
        target->formItemCellAnswerDidChangeTo(*this, answer);
    }
}

void PLQFormItemCell::setDefaultAnswer(const fnd::Id& answer) {
    defaultAnswer_ = answer ? answer->copy() : nullptr;
    defaultAnswerDidChange();
}

void PLQFormItemCell::defaultAnswerDidChange() {
    // A default never replaces what the user gave or cleared.
    if (hasChangedAnswer_ || answer_ || !defaultAnswer_) {
        return;
    }
    // Both routes are needed: setAnswer shows the default in the controls and plq_setAnswer
    // reports it to the delegate. The local variable keeps the value alive even if a callback
    // replaces the stored default.
    auto value = defaultAnswer_;
    setAnswer(value);
    plq_setAnswer(value);
}

void PLQFormItemCell::setSavedAnswers(const std::shared_ptr<fnd::Dictionary>& savedAnswers) {
    if (!savedAnswers) {
        fnd::Exception::raise("NSGenericException", "Saved answers cannot be nil.");
    }
    savedAnswers_ = savedAnswers;
}

void PLQFormItemCell::setExpectedLayoutWidth(double width) {
    // An unchanged width returns early, which spares a constraint pass.
    if (width == expectedLayoutWidth_) {
        return;
    }
    expectedLayoutWidth_ = width;
    setNeedsUpdateConstraints();
}

void PLQFormItemCell::setUseCardView(bool useCardView) {
    useCardView_ = useCardView;
    // The margin depends on the window, so it is read again here before the container is pinned
    // with it. The container must already exist, which initWithFormItem sees to.
    leftRightMargin_ = PLQCardLeftRightMarginForWindow(window());
    setupConstraints();
}

void PLQFormItemCell::setupConstraints() {
    // The earlier set has to go first; otherwise constraints with the old margin would conflict
    // with the new ones.
    ui::LayoutConstraint::deactivate(containerConstraints_);
    containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = contentView();
    bottomConstraint_ = content->bottomAnchor().constraintEqualTo(containerView_->bottomAnchor());
    // The right-hand constant is negative because it is measured from the content's right edge:
    // with a margin of 16 in a row 320 wide, the container spans 16 to 304.
    containerConstraints_ = {
        containerView_->topAnchor().constraintEqualTo(content->topAnchor()),
        containerView_->leftAnchor().constraintEqualTo(content->leftAnchor(), leftRightMargin_),
        containerView_->rightAnchor().constraintEqualTo(content->rightAnchor(), -leftRightMargin_),
        bottomConstraint_,
    };
    ui::LayoutConstraint::activate(containerConstraints_);
}

void PLQFormItemCell::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    TableViewCell::draw(context, rect);
    setMaskLayers();
}

void PLQFormItemCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    setMaskLayers();
}

// Rebuilds the card's layers from the container's current bounds. It is reached from drawing, from
// the cell's layout and from the container's own layout, so each call first takes out the layers
// of the last one. Does nothing when card view is off.
void PLQFormItemCell::setMaskLayers() {
    if (!useCardView_ || !containerView_) {
        return;
    }
    if (maskLayer_) {
        // Iterates over a copy, because removing a sublayer changes the list being walked.
        for (const auto& sublayer : std::vector(maskLayer_->sublayers())) {
            sublayer->removeFromSuperlayer();
        }
        maskLayer_->removeFromSuperlayer();
    }
    const ui::Rect bounds = containerView_->bounds();
    const double w = bounds.width(), h = bounds.height();
    const double b = PLQCardDefaultBorderWidth;
    const unsigned corners = PLQCardRoundedCorners(isLastItem_, isFirstItemInSectionWithoutTitle_);
    // The foreground is inset by the border width where the border should show. Taking b = 1 and a
    // row of 300 by 50, a middle row gets x 1, y 0, width 298, height 50, so its border shows at
    // the sides alone; a last row gets height 49, leaving the bottom edge visible too. Rows that
    // are not last also get a thin dividing line near the bottom.
    ui::Rect foreground{b, 0, w - 2 * b, h};
    std::optional<ui::Rect> line;
    if (isLastItem_ && isFirstItemInSectionWithoutTitle_) {
        foreground = {b, b, w - 2 * b, h - 2 * b};
    } else if (isLastItem_) {
        foreground = {b, 0, w - 2 * b, h - b};
    } else if (isFirstItemInSectionWithoutTitle_) {
        foreground = {b, b, w - 2 * b, h - 2 * b};
        line = ui::Rect{0, h - 1, w, 0.5};
    } else {
        line = ui::Rect{0, h - 1, w, 0.5};
    }
    const auto fill = ui::Color::secondarySystemGroupedBackground();
    // With style 1 the border takes the separator colour. Otherwise it has the same colour as the
    // fill and so cannot be told from it.
    auto layers = PLQMakeCardLayers(bounds, corners, foreground, line, fill,
                                    cardViewStyle_ == 1 ? ui::Color::separator() : fill, b);
    maskLayer_ = layers.mask;
    foregroundLayer_ = layers.foreground;
    lineLayer_ = layers.line;
    // Index 0 puts the card behind the label and the other content of the container.
    containerView_->layer()->insertSublayer(maskLayer_, 0);
}

// Walks up the superviews to the nearest table and remembers it weakly, so later calls skip the
// walk while that table lives. Gives null when the cell is in no table; that outcome is not
// cached, so the next call looks again.
std::shared_ptr<ui::TableView> PLQFormItemCell::parentTableView() {
    if (auto cached = parentTableView_.lock()) {
        return cached;
    }
    for (auto view = superview(); view; view = view->superview()) {
        if (auto table = std::dynamic_pointer_cast<ui::TableView>(view)) {
            parentTableView_ = table;
            return table;
        }
    }
    return nullptr;
}

void PLQFormItemCell::cellNeedsToResize() {
    if (auto table = parentTableView()) {
        // As in UIKit, an empty pair of update calls makes the table ask for row heights again
        // without reloading the cells, so editing is not interrupted.
        table->beginUpdates();
        table->endUpdates();
    }
}

void PLQFormItemCell::inputValueDidChange() {
    // From here until prepareForReuse, defaultAnswerDidChange leaves the answer alone.
    hasChangedAnswer_ = true;
}

void PLQFormItemCell::inputValueDidClear() {
    // Clearing counts as a change too; otherwise a default arriving later would fill in a field
    // the user had emptied.
    hasChangedAnswer_ = true;
}

bool PLQFormItemCell::resignFirstResponder() {
    TableViewCell::resignFirstResponder();
    // Reports success whatever the base class answered.
    return true;
}

void PLQFormItemCell::prepareForReuse() {
    // Lets a default answer apply again when the cell is used for another item.
    hasChangedAnswer_ = false;
    TableViewCell::prepareForReuse();
}

double PLQFormItemCell::fittingHeight(double width) {
    // Brings pending constraint changes in before measuring, so the height matches the current
    // text size and error line.
    updateConstraintsIfNeeded();
    return TableViewCell::fittingHeight(width);
}

void PLQFormItemCell::showValidityAlertWithMessage(const std::string& message) {
    if (auto target = delegate()) {
        target->formItemCellInvalidInputAlertWithMessage(*this, message);
    }
}

void PLQFormItemCell::showErrorAlertWithTitle(const std::string& title, const std::string& message) {
    if (auto target = delegate()) {
        target->formItemCellInvalidInputAlertWithTitle(*this, title, message);
    }
}

void PLQFormItemCell::updateErrorLabelWithMessage(const std::optional<std::string>& message) {
    if (!errorLabel_) {
        return;
    }
    // The order matters: the text is set first, then the constraints are brought up to date, and
    // last the table measures the row with both in place. A missing message is passed on, and the
    // line then shows its general title.
    errorLabel_->setAttributedText(
        PLQErrorLineText(message, "exclamationmark.circle",
                         ui::SymbolConfiguration::withPointSize(errorSymbolPointSize, ui::FontWeight::regular,
                                                                ui::SymbolScale::medium)));
    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
    cellNeedsToResize();
}

void PLQFormItemCell::clearErrorLabel(bool resize) {
    if (!errorLabel_) {
        return;
    }
    errorLabel_->setAttributedText(std::nullopt);
    // With resize false the text goes but the row keeps its height until something else triggers a
    // layout.
    if (resize) {
        setNeedsUpdateConstraints();
        updateConstraintsIfNeeded();
        cellNeedsToResize();
    }
}

bool PLQFormItemCell::errorLabelShowsMessage() const {
    if (!errorLabel_) {
        return false;
    }
    const auto& shown = errorLabel_->attributedText();
    return shown && !shown->string().empty();
}

// --- Text-field based cell

PLQFormItemTextFieldBasedCell::~PLQFormItemTextFieldBasedCell() {
    // The field may outlive the cell if something else holds it, so it is detached from a delegate
    // that is going away.
    if (auto field = textField()) {
        field->setDelegate(nullptr);
    }
}

std::shared_ptr<PLQUnitTextField> PLQFormItemTextFieldBasedCell::textField() const {
    // Null until cellInit has made the field view, which is why several callers check the result.
    return textFieldView_ ? textFieldView_->textField() : nullptr;
}

std::shared_ptr<ui::TextFieldDelegate> PLQFormItemTextFieldBasedCell::selfAsTextFieldDelegate() {
    return std::static_pointer_cast<PLQFormItemTextFieldBasedCell>(shared_from_this());
}

std::shared_ptr<const PLQAnswerFormat> PLQFormItemTextFieldBasedCell::impliedFormat() const {
    return formItem() ? formItem()->impliedAnswerFormat() : nullptr;
}

std::optional<std::string> PLQFormItemTextFieldBasedCell::invalidValueMessage(const std::string& text) const {
    auto format = impliedFormat();
    return format ? format->localizedInvalidValueStringWithAnswerString(text) : std::nullopt;
}

// Handles the two answers that have no text, "don't know" and the null value, by emptying the
// field, and returns true to say so. For a missing answer or one with a value it returns false and
// changes nothing.
bool PLQFormItemTextFieldBasedCell::showsEmptyAnswer() {
    const auto& current = answer();
    const bool dontKnow = formItemCellIsDontKnow(current);
    if (!dontKnow && !(current && current == PLQNullAnswerValue())) {
        return false;
    }
    if (dontKnow && dontKnowButton_) {
        dontKnowButton_->setButtonActive();
    }
    textField()->setText("");
    return true;
}

bool PLQFormItemTextFieldBasedCell::usesStackedLayout() {
    const auto category = ui::Application::shared()->preferredContentSizeCategory();
    // From this text size upward the label goes above the field instead of beside it.
    return category >= ui::ContentSizeCategory::extraExtraLarge;
}

void PLQFormItemTextFieldBasedCell::cellInit() {
    PLQFormItemCell::cellInit();
    textFieldView_ = PLQTextFieldView::create();
    auto field = textField();
    field->setDelegate(selfAsTextFieldDelegate());
    field->setPlaceholder(formItem() ? formItem()->placeholder : std::nullopt);
    containerView()->addSubview(textFieldView_);

    auto error = PLQMakeErrorLabel(ui::Color::systemRed());
    containerView()->addSubview(error);
    // Registered before the first constraint update, since updateConstraints uses the error label
    // without checking for it.
    setErrorLabel(error);

    for (const std::shared_ptr<ui::View>& view :
         {std::shared_ptr<ui::View>(labelLabel()), std::shared_ptr<ui::View>(textFieldView_),
          std::shared_ptr<ui::View>(error)}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // Just below required: a long label wraps inside its width cap (or the row, when stacked) instead of pushing.
    labelLabel()->setContentCompressionResistancePriority(ui::LayoutPriority(999), ui::LayoutAxis::horizontal);
    textFieldView_->setContentCompressionResistancePriority(ui::LayoutPriority::required, ui::LayoutAxis::horizontal);

    // The label is hidden from accessibility and its text is given to the field, so the two are
    // read as one element and the label is not read twice.
    labelLabel()->setIsAccessibilityElement(false);
    field->setIsAccessibilityElement(true);
    field->setAccessibilityLabel(labelLabel()->text());

    auto format = formItem() ? formItem()->answerFormat() : nullptr;
    showDontKnowButton_ = format && format->shouldShowDontKnowButton();
    // Must be set before setupDontKnowButton, which passes the text on when it makes the button.
    customDontKnowButtonText_ = format ? format->customDontKnowButtonText : std::nullopt;
    if (showDontKnowButton_) {
        setupDontKnowButton();
    }
    setUpContentConstraint();
    setNeedsUpdateConstraints();
}

void PLQFormItemTextFieldBasedCell::willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) {
    PLQFormItemCell::willMoveToWindow(newWindow);
    // The layout depends on the current text size, so moving to another window makes
    // updateConstraints choose between stacked and side by side again.
    setNeedsUpdateConstraints();
}

// Makes each part if it is missing, then adds them to the container with the background first, so
// the button lies above the tappable area and not under it.
void PLQFormItemTextFieldBasedCell::setupDontKnowButton() {
    auto self = std::static_pointer_cast<PLQFormItemTextFieldBasedCell>(shared_from_this());
    if (!dontKnowBackgroundView_) {
        dontKnowBackgroundView_ = std::make_shared<ui::View>();
        dontKnowBackgroundView_->setUserInteractionEnabled(true);
        dontKnowBackgroundView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addAction("tapGesture", [weak = std::weak_ptr(self)](ui::GestureRecognizer&) {
            if (auto cell = weak.lock()) {
                cell->tapGesture();
            }
        });
        dontKnowBackgroundView_->addGestureRecognizer(tap);
    }
    if (!dontKnowButton_) {
        dontKnowButton_ = PLQMakeDontKnowButton(self, customDontKnowButtonText_);
    }
    if (!dividerView_) {
        dividerView_ = std::make_shared<ui::View>();
        dividerView_->setBackgroundColor(ui::Color::separator());
        dividerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    containerView()->addSubview(dontKnowBackgroundView_);
    containerView()->addSubview(dontKnowButton_);
    containerView()->addSubview(dividerView_);
    // A restored "don't know" activates the button just as a press would. The answer is already
    // stored, so inputValueDidChange in this class does not report it again.
    if (formItemCellIsDontKnow(answer())) {
        dontKnowButtonWasPressed();
    }
}

void PLQFormItemTextFieldBasedCell::dontKnowButtonWasPressed() {
    if (!dontKnowButton_ || dontKnowButton_->isDontKnowButtonActive()) {
        return;
    }
    // Activated before the rest because both branches below read this state: inputValueDidClear
    // and inputValueDidChange store "don't know" if the button is active. Done later, clearing the
    // field would store the null value instead.
    dontKnowButton_->setButtonActive();
    auto field = textField();
    field->setText("");
    if (field->isFirstResponder()) {
        // Called directly because setting text in code does not pass through the field's clear
        // button. The answer is therefore recorded before editing ends.
        textFieldShouldClear(*field);
        field->endEditing(true);
    } else {
        inputValueDidChange();
    }
    if (errorLabelShowsMessage()) {
        clearErrorLabel();
    }
}

void PLQFormItemTextFieldBasedCell::setUpContentConstraint() {
    auto width = contentView()->widthAnchor().constraintEqualTo(widthAnchor());
    // Below required, so the content width can give way if another constraint demands a different
    // one.
    width->setPriority(ui::LayoutPriority::defaultHigh);
    width->setActive(true);
}

// Replaces all of the row's inner constraints according to three choices: whether there is label
// text, whether the layout is stacked and whether there is a "don't know" button. In each case a
// vertical chain runs from the container's top to its bottom, and that chain gives the row its
// height. The base class is called last, once the new set is active.
void PLQFormItemTextFieldBasedCell::updateConstraints() {
    ui::LayoutConstraint::deactivate(rowConstraints_);
    rowConstraints_.clear();
    auto& c = rowConstraints_;
    const double m = PLQSurveyItemMargin;
    const auto& container = containerView();
    const auto& label = labelLabel();
    const auto& error = errorLabel();
    // Tests for a missing text, not an empty one: an empty string still gets the label's
    // constraints.
    const bool hasLabelText = label->text().has_value();
    if (hasLabelText) {
        c.push_back(label->topAnchor().constraintEqualTo(container->topAnchor(), labelTopSpacing));
        c.push_back(label->leftAnchor().constraintEqualTo(container->leftAnchor(), m));
    }
    if (usesStackedLayout()) {
        if (hasLabelText) {
            c.push_back(label->rightAnchor().constraintEqualTo(container->rightAnchor(), -m));
            c.push_back(textFieldView_->topAnchor().constraintEqualTo(label->bottomAnchor(), labelTopSpacing));
        } else {
            c.push_back(textFieldView_->topAnchor().constraintEqualTo(container->topAnchor(), m));
        }
        c.push_back(textFieldView_->leftAnchor().constraintEqualTo(container->leftAnchor(), m));
        c.push_back(error->topAnchor().constraintEqualTo(textFieldView_->bottomAnchor(), errorTopSpacing));
    } else if (hasLabelText) {
        // Side by side, the label may be as wide as the cap and wraps beyond it. The field is
        // centred on the label, and the error line hangs from the label's bottom, so a label of
        // several lines pushes it down.
        c.push_back(label->widthAnchor().constraintLessThanOrEqualToConstant(maxLabelWidth()));
        c.push_back(textFieldView_->centerYAnchor().constraintEqualTo(label->centerYAnchor()));
        c.push_back(textFieldView_->leftAnchor().constraintEqualTo(label->rightAnchor(), fieldSpacing));
        c.push_back(error->topAnchor().constraintEqualTo(label->bottomAnchor(), errorTopSpacing));
    } else {
        c.push_back(textFieldView_->topAnchor().constraintEqualTo(container->topAnchor(), m));
        c.push_back(textFieldView_->leftAnchor().constraintEqualTo(container->leftAnchor(), m));
        c.push_back(error->topAnchor().constraintEqualTo(textFieldView_->bottomAnchor(), errorTopSpacing));
    }
    c.push_back(textFieldView_->rightAnchor().constraintEqualTo(container->rightAnchor()));
    c.push_back(error->rightAnchor().constraintEqualTo(container->rightAnchor()));
    c.push_back(error->leftAnchor().constraintEqualTo(container->leftAnchor(), m));
    if (dontKnowButton_) {
        // One device pixel: at a scale of 3 this is 1/3 of a point.
        auto dividerHeight = dividerView_->heightAnchor().constraintEqualToConstant(1.0 / ui::Screen::main().scale());
        dividerHeight->setPriority(ui::LayoutPriority(999));
        auto bottom = container->bottomAnchor().constraintEqualTo(dontKnowButton_->bottomAnchor(), buttonSpacing);
        // Just below required, so a height imposed on the row from outside can win without a
        // conflict.
        bottom->setPriority(ui::LayoutPriority(999));
        c.insert(c.end(),
                 {
                     dividerView_->topAnchor().constraintEqualTo(error->bottomAnchor(), dividerTopSpacing),
                     dividerView_->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                     dividerView_->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
                     dividerHeight,
                     dontKnowBackgroundView_->topAnchor().constraintEqualTo(dividerView_->topAnchor()),
                     dontKnowBackgroundView_->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
                     dontKnowBackgroundView_->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
                     dontKnowBackgroundView_->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
                     dontKnowButton_->topAnchor().constraintEqualTo(dividerView_->bottomAnchor(), buttonSpacing),
                     dontKnowButton_->centerXAnchor().constraintEqualTo(container->centerXAnchor()),
                     bottom,
                 });
    } else {
        // Without the button the error line ends the chain, and it stays in place even when its
        // text is empty.
        c.push_back(container->bottomAnchor().constraintEqualTo(error->bottomAnchor(), errorBottomSpacing));
    }
    ui::LayoutConstraint::activate(c);
    PLQFormItemCell::updateConstraints();
}

void PLQFormItemTextFieldBasedCell::setEditingHighlight(bool highlight) {
    // The state is kept as well as applied. Label and field take the same colour: the tint while
    // editing, the standard label colour otherwise.
    editingHighlight_ = highlight;
    const ui::Color color = highlight ? tintColor() : ui::Color::label();
    labelLabel()->setTextColor(color);
    if (auto field = textField()) {
        field->setTextColor(color);
    }
}

std::optional<std::string> PLQFormItemTextFieldBasedCell::label() const {
    return labelLabel()->text();
}

void PLQFormItemTextFieldBasedCell::setLabel(const std::optional<std::string>& label) {
    labelLabel()->setText(label);
    if (auto field = textField()) {
        // The label itself is not an accessibility element, so the field has to carry the new
        // text.
        field->setAccessibilityLabel(label);
    }
}

void PLQFormItemTextFieldBasedCell::updateValueLabel() {
    auto field = textField();
    if (!field) {
        return;
    }
    auto value = formattedValue();
    // Falls back to the shorter form when the full one would not fit in the field's width less the
    // allowance. With no value at all the field is emptied.
    if (value && ui::measureText(*value, field->font()).size.width > field->frame().width() - valueWidthAllowance) {
        value = shortenedFormattedValue();
    }
    field->setText(value.value_or(""));
}

bool PLQFormItemTextFieldBasedCell::becomeFirstResponder() {
    auto field = textField();
    return field && field->becomeFirstResponder();
}

bool PLQFormItemTextFieldBasedCell::resignFirstResponder() {
    PLQFormItemCell::resignFirstResponder();
    if (auto field = textField()) {
        field->resignFirstResponder();
    }
    return true;
}

void PLQFormItemTextFieldBasedCell::inputValueDidClear() {
    // The button's state decides what a cleared field means: "don't know" if it is active,
    // otherwise the null value, which records that the user left it empty.
    plq_setAnswer(isDontKnowButtonActive() ? fnd::Id(PLQDontKnowAnswer::answer()) : PLQNullAnswerValue());
    PLQFormItemCell::inputValueDidClear();
}

void PLQFormItemTextFieldBasedCell::inputValueDidChange() {
    PLQFormItemCell::inputValueDidChange();
    // Skipped when "don't know" is already stored, so the delegate is not told the same answer
    // twice.
    if (isDontKnowButtonActive() && !formItemCellIsDontKnow(answer())) {
        plq_setAnswer(PLQDontKnowAnswer::answer());
        textField()->setText("");
    }
    if (errorLabelShowsMessage()) {
        // Takes the error text away as soon as the input changes, without the table update that
        // clearErrorLabel makes by default.
        errorLabel()->setAttributedText(std::nullopt);
        setupConstraints();
    }
}

bool PLQFormItemTextFieldBasedCell::textFieldShouldBeginEditing(ui::TextField& field) {
    (void)field;
    return true;
}

void PLQFormItemTextFieldBasedCell::textFieldDidBeginEditing(ui::TextField& field) {
    (void)field;
    setEditingHighlight(true);
    if (auto target = delegate()) {
        target->formItemCellDidBecomeFirstResponder(*this);
    }
    ui::accessibility::post(ui::AccessibilityNotification::layoutChanged);
    if (isDontKnowButtonActive()) {
        // The button must be inactive before inputValueDidChange runs, or that method would store
        // "don't know" again in place of the null value just set.
        dontKnowButton_->setButtonInactive();
        plq_setAnswer(PLQNullAnswerValue());
        inputValueDidChange();
    }
}

bool PLQFormItemTextFieldBasedCell::textFieldShouldEndEditing(ui::TextField& field) {
    const std::string trimmed = fnd::trimmingWhitespaceAndNewlines(field.text());
    // Text such as " 42 " becomes "42". When nothing is trimmed the answer is left alone, so
    // ending an edit without such a change does not mark the input as changed here.
    if (trimmed != field.text()) {
        field.setText(trimmed);
        // The stored answer follows what the field now shows.
        inputValueDidChange();
    }
    auto format = impliedFormat();
    // Invalid text does not trap the user in the field: the message is shown and editing may end.
    // Empty text passes this check, since an unanswered field is not an invalid value.
    if (!trimmed.empty() && format && !format->isAnswerValidWithString(trimmed)) {
        updateErrorLabelWithMessage(invalidValueMessage(trimmed));
        return true;
    }
    clearErrorLabel();
    // Moving on is the return key's: an edit that ends because another field was tapped leaves the focus there.
    auto target = editingEndsWithReturn() ? delegate() : nullptr;
    // If the delegate says the keyboard should stay, false is returned and the field does not end
    // editing through this call. The highlight is therefore removed here and the input reported,
    // as textFieldDidEndEditing may not follow.
    if (target && !target->formItemCellShouldDismissKeyboard(*this)) {
        setEditingHighlight(false);
        inputValueDidChange();
        return false;
    }
    return true;
}

void PLQFormItemTextFieldBasedCell::textFieldDidEndEditing(ui::TextField& field) {
    (void)field;
    setEditingHighlight(false);
    if (auto target = delegate()) {
        target->formItemCellDidResignFirstResponder(*this);
    }
}

bool PLQFormItemTextFieldBasedCell::textFieldShouldClear(ui::TextField& field) {
    (void)field;
    // Also called by dontKnowButtonWasPressed, so the answer stored depends on whether that button
    // is active.
    inputValueDidClear();
    return true;
}

bool PLQFormItemTextFieldBasedCell::textFieldShouldReturn(ui::TextField& field) {
    auto format = impliedFormat();
    if (!format || format->isAnswerValidWithString(field.text())) {
        clearErrorLabel();
    } else {
        updateErrorLabelWithMessage(invalidValueMessage(field.text()));
    }
    // The flag is up just while the field resigns, because resigning is what calls
    // textFieldShouldEndEditing. That method reads it to tell a press of the return key from a tap
    // on another field.
    setEditingEndsWithReturn(true);
    field.resignFirstResponder();
    setEditingEndsWithReturn(false);
    ui::accessibility::post(ui::AccessibilityNotification::layoutChanged);
    return true;
}

} // namespace pollaris
