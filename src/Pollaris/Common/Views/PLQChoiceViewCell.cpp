/*
 * Lays out, draws and animates one selectable row, and a variant with a text entry below the
 * labels. Set-up makes the container and the check mark; the text setters make each label on first
 * use and rebuild the constraints. A layout pass hands the selection to the check mark and, in
 * card style, redraws the card layers from the container's size. A selection with highlight puts a
 * fading layer over the card, and redraws wait until it has ended. The variant hooks in by
 * overriding the set-up, the bottom constraint and the layer drawing.
 */
#include "Pollaris/Common/Views/PLQChoiceViewCell.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "ui/BezierPath.h"
#include "ui/LayerAnimation.h"
#include "ui/TraitCollection.h"

#include <algorithm>

namespace pollaris {

namespace {

// Forwards the flash's end to the row without keeping the row alive.
class ChoiceRowFlashDelegate : public ui::AnimationDelegate {
public:
    explicit ChoiceRowFlashDelegate(std::weak_ptr<ui::View> row) : row_(std::move(row)) {}
    void animationDidStop(ui::LayerAnimation&, bool finished) override {
        // The row may be gone before the flash ends; the call is then dropped. The cast holds
        // because only setCellSelected makes this delegate, and it passes the row itself.
        if (auto row = std::static_pointer_cast<PLQChoiceViewCell>(row_.lock())) {
            row->animationDidStop(finished);
        }
    }

private:
    std::weak_ptr<ui::View> row_;
};

ui::Font choiceRowPrimaryFont() {
    // Built anew at each call, so that followTextSize can compare a label's font with the one the
    // present text size asks for.
    auto descriptor = ui::FontDescriptor::preferred(ui::TextStyle::subheadline);
    return ui::Font::fromDescriptor(descriptor, descriptor.pointSize());
}

} // namespace

// --- Plain row

void PLQChoiceViewCell::init_PLQChoiceViewCell() {
    setClipsToBounds(true);
    setLayoutMargins({});
    fillColor_ = currentFillColor();
    containerView_ = std::make_shared<ui::View>();
    addSubview(containerView_);
    checkView_ = PLQCheckmarkView::createWithDefaults();
    containerView_->addSubview(checkView_);
}

// The card's own grey, as every other row of the card has it: in the dark it is lighter only where the card stands
// above the screen (a sheet), not in a choice row alone.
ui::Color PLQChoiceViewCell::currentFillColor() const {
    return ui::Color::secondarySystemGroupedBackground();
}

void PLQChoiceViewCell::makePrimaryLabel() {
    if (primaryLabel_) {
        return;
    }
    primaryLabel_ = PLQSelectionTitleLabel::create();
    primaryLabel_->setNumberOfLines(0);
    primaryLabel_->setTextColor(ui::Color::label());
    primaryLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    containerView_->addSubview(primaryLabel_);
    primaryLabel_->setFont(choiceRowPrimaryFont());
    // Needs the label inside the container already. The rebuild also moves a detail label that was
    // made first: it hung 14 below the container's top and now goes under this one.
    setupConstraints();
}

void PLQChoiceViewCell::makeDetailLabel() {
    if (detailLabel_) {
        return;
    }
    detailLabel_ = PLQSelectionSubTitleLabel::create();
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setTextColor(plq_darkGrayColor());
    detailLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    containerView_->addSubview(detailLabel_);
    setupConstraints();
}

void PLQChoiceViewCell::setPrimaryText(const std::optional<std::string>& text) {
    // No text means no change: no label is made, and an existing one keeps what it shows.
    if (!text) {
        return;
    }
    makePrimaryLabel();
    primaryLabel_->setText(*text);
}

void PLQChoiceViewCell::setPrimaryAttributedText(const std::optional<ui::AttributedString>& text) {
    if (!text) {
        return;
    }
    makePrimaryLabel();
    primaryLabel_->setAttributedText(*text);
}

void PLQChoiceViewCell::setDetailText(const std::optional<std::string>& text) {
    if (!text) {
        return;
    }
    makeDetailLabel();
    detailLabel_->setText(*text);
}

void PLQChoiceViewCell::setDetailAttributedText(const std::optional<ui::AttributedString>& text) {
    if (!text) {
        return;
    }
    makeDetailLabel();
    detailLabel_->setAttributedText(*text);
}

void PLQChoiceViewCell::setUseCardView(bool useCardView) {
    useCardView_ = useCardView;
    // The margin is read from the window at this call only, so a row that moves to a window with
    // another margin needs the call again. With no label yet, setupConstraints does nothing and
    // the margin waits for the first label.
    leftRightMargin_ = PLQCardLeftRightMarginForWindow(window());
    setBackgroundColor(ui::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::none);
    setupConstraints();
}

std::shared_ptr<ui::View> PLQChoiceViewCell::lowestLabel() const {
    if (detailLabel_) {
        return detailLabel_;
    }
    return primaryLabel_;
}

void PLQChoiceViewCell::setupConstraints() {
    // Without a label lowestLabel() is null, and the bottom constraint would dereference it.
    if (!primaryLabel_ && !detailLabel_) {
        return;
    }
    // The old set has to go first: left active, it would compete with the new one, for instance
    // over the detail label's top or the side margins.
    ui::LayoutConstraint::deactivate(containerConstraints_);
    containerConstraints_.clear();
    containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    checkView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Filling the member itself keeps hold of each constraint, so the next rebuild can deactivate
    // them all.
    auto& c = containerConstraints_;
    c.push_back(containerView_->topAnchor().constraintEqualTo(topAnchor()));
    c.push_back(containerView_->leftAnchor().constraintEqualTo(leftAnchor(), leftRightMargin_));
    c.push_back(containerView_->rightAnchor().constraintEqualTo(rightAnchor(), -leftRightMargin_));
    if (primaryLabel_) {
        c.push_back(primaryLabel_->topAnchor().constraintEqualTo(containerView_->topAnchor(), 14));
        c.push_back(primaryLabel_->trailingAnchor().constraintEqualTo(checkView_->leadingAnchor(), -10));
        c.push_back(
            primaryLabel_->leadingAnchor().constraintEqualTo(containerView_->leadingAnchor(), PLQSurveyItemMargin));
    }
    if (detailLabel_) {
        c.push_back(primaryLabel_ ? detailLabel_->topAnchor().constraintEqualTo(primaryLabel_->bottomAnchor())
                                  : detailLabel_->topAnchor().constraintEqualTo(containerView_->topAnchor(), 14));
        c.push_back(detailLabel_->trailingAnchor().constraintEqualTo(checkView_->leadingAnchor(), -10));
        c.push_back(
            detailLabel_->leadingAnchor().constraintEqualTo(containerView_->leadingAnchor(), PLQSurveyItemMargin));
    }
    c.push_back(checkView_->centerYAnchor().constraintEqualTo(containerView_->centerYAnchor()));
    c.push_back(checkView_->trailingAnchor().constraintEqualTo(containerView_->trailingAnchor(), -16));
    // Closes the vertical chain that gives the row its height. A single label 20 high makes a
    // plain row of 14 + 20 + 14 = 48; a detail of 18 below it makes 66. The other row puts its
    // text view into the chain here.
    addContainerViewBottomConstraint(c);
    c.push_back(bottomAnchor().constraintEqualTo(containerView_->bottomAnchor()));
    ui::LayoutConstraint::activate(c);
}

void PLQChoiceViewCell::addContainerViewBottomConstraint(std::vector<ui::LayoutConstraintPtr>& constraints) {
    constraints.push_back(containerView_->bottomAnchor().constraintEqualTo(lowestLabel()->bottomAnchor(), 14));
}

void PLQChoiceViewCell::setCellSelected(bool selected, bool highlight) {
    cellSelected_ = selected;
    updateSelectedItem();
    // The card layers exist only after setMaskLayers has run in card style; before that there is
    // nothing to flash on, and only the check mark changes.
    if (!highlight || !contentMaskLayer_) {
        return;
    }
    animationLayer_ = ui::ShapeLayer::create();
    animationLayer_->setOpaque(false);
    ui::Rect frame = foreLayerBounds_;
    // Keeps the flash off the separator. In a middle row 50 high the line starts at y 49, and the
    // flash covers 0 to 49.
    frame.size.height -= 1;
    animationLayer_->setFrame(frame);
    // Above the fore and line layers, which lie at 0.
    animationLayer_->setZPosition(1);
    contentMaskLayer_->addSublayer(animationLayer_);
    auto flash = ui::BasicAnimation::create("backgroundColor");
    bool light = traitCollection().userInterfaceStyle != ui::UserInterfaceStyle::dark;
    flash->fromValue = (light ? ui::Color::systemGray5() : ui::Color::systemGray3()).resolved(traitCollection());
    // Ends on the card's own fill, so that taking the layer away afterwards makes no visible jump.
    flash->toValue = fillColor_.resolved(traitCollection());
    flash->beginTime = 0;
    flash->duration = 0.45;
    flash->timingFunction = ui::TimingFunction(ui::TimingFunction::Name::easeInEaseOut);
    flash->isRemovedOnCompletion = true;
    flash->delegate = std::make_shared<ChoiceRowFlashDelegate>(weak_from_this());
    animationLayer_->addAnimation(flash, "backgroundColor");
    // The animation changes only what is presented and is removed when done; this is the colour
    // the layer then rests on.
    animationLayer_->setBackgroundColor(fillColor_);
}

void PLQChoiceViewCell::animationDidStop(bool finished) {
    (void)finished;
    // Runs for an interrupted flash as well. The layer must be reset before setMaskLayers, which
    // returns early while one is set.
    if (animationLayer_) {
        animationLayer_->removeFromSuperlayer();
        animationLayer_.reset();
    }
    setMaskLayers();
}

void PLQChoiceViewCell::updateSelectedItem() {
    if (checkView_) {
        checkView_->setChecked(cellSelected_);
    }
}

unsigned PLQChoiceViewCell::roundedCorners() const {
    // Must be tested first: a row that is both first and last would otherwise get only its bottom
    // corners rounded.
    if (isLastItem_ && isFirstItemInSectionWithoutTitle_) {
        return ui::allCorners;
    }
    if (isLastItem_) {
        return ui::bottomLeft | ui::bottomRight;
    }
    if (isFirstItemInSectionWithoutTitle_) {
        return ui::topLeft | ui::topRight;
    }
    return 0;
}

void PLQChoiceViewCell::setMaskLayers() {
    // The flash layer lives inside contentMaskLayer_, so a redraw now would throw it away halfway;
    // animationDidStop makes up for the skipped one.
    if (!useCardView_ || animationLayer_) {
        return;
    }
    if (contentMaskLayer_) {
        // Each run builds new layers, and without this the old ones would pile up under them.
        contentMaskLayer_->removeFromSuperlayer();
    }
    contentMaskLayer_ = ui::ShapeLayer::create();
    fillColor_ = currentFillColor();
    ui::Color separator = ui::Color::separator();
    contentMaskLayer_->setFillColor(fillColor_);
    foreLayer_ = ui::ShapeLayer::create();
    foreLayer_->setFillColor(fillColor_);
    foreLayer_->setZPosition(0);
    lineLayer_ = ui::ShapeLayer::create();

    ui::Rect container = containerView_->bounds();
    double border = PLQCardDefaultBorderWidth;
    unsigned corners = roundedCorners();
    if (corners != 0) {
        // Inset at the sides and the bottom, not at the top: with a border of 1, a container of
        // 300 by 50 gives 298 by 49 at x 1. A middle row keeps the full height of 50, so it runs
        // on into the next row.
        foreLayerBounds_ = {border, 0, container.width() - 2 * border, container.height() - border};
        contentMaskLayer_->setPath(
            ui::BezierPath::roundedRect(container, corners, {PLQCardDefaultCornerRadii, PLQCardDefaultCornerRadii}));
        foreLayer_->setPath(PLQCardForePath(container, corners, border));
    } else {
        foreLayerBounds_ = {border, 0, container.width() - 2 * border, container.height()};
        foreLayer_->setPath(ui::BezierPath::rect(foreLayerBounds_));
        contentMaskLayer_->setPath(ui::BezierPath::rect(container));
        // Only middle rows draw a separator, from x 16 to the right edge; in rounded rows the line
        // layer has no path.
        lineLayer_->setPath(ui::BezierPath::rect({16, container.height() - 1, container.width() - 16, 0.5}));
        lineLayer_->setZPosition(0);
    }
    lineLayer_->setFillColor(separator);
    // In style 1 the outer shape takes the separator colour and the fore shape covers it except
    // for the border, which leaves an outline. In other styles both have the same fill and no
    // outline shows.
    if (cardViewStyle_ == 1) {
        contentMaskLayer_->setFillColor(separator);
    }
    contentMaskLayer_->addSublayer(foreLayer_);
    contentMaskLayer_->addSublayer(lineLayer_);
    // At index 0 the card lies behind the labels and the check mark.
    containerView_->layer()->insertSublayer(contentMaskLayer_, 0);
}

void PLQChoiceViewCell::layoutSubviews() {
    // The base pass goes first because setMaskLayers draws from the container's bounds.
    TableViewCell::layoutSubviews();
    updateSelectedItem();
    setMaskLayers();
    followTextSize();
    // Only a real change: bringing to front asks for another layout pass, so repeating it would never settle.
    if (subviews().empty() || subviews().back() != containerView_) {
        bringSubviewToFront(containerView_);
    }
}

void PLQChoiceViewCell::followTextSize() {
    // Only a real change: a new font asks for another layout pass.
    if (primaryLabel_ && primaryLabel_->font() != choiceRowPrimaryFont()) {
        primaryLabel_->setFont(choiceRowPrimaryFont());
    }
}

double PLQChoiceViewCell::fittingHeight(double width) {
    // setupConstraints has built nothing yet in this case, so there is no chain to measure.
    if (!primaryLabel_ && !detailLabel_) {
        return TableViewCell::fittingHeight(width);
    }
    // A row kept by its group is measured again after a text size change, before its next layout.
    followTextSize();
    // The width is binding while the height of 0 is only a weak wish, so the constraints decide
    // the height for that width.
    return systemLayoutSizeFitting({width, 0}, ui::LayoutPriority::required, ui::LayoutPriority::fittingSizeLevel)
        .height;
}

void PLQChoiceViewCell::tintColorDidChange() {
    TableViewCell::tintColorDidChange();
    updateSelectedItem();
}

void PLQChoiceViewCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    TableViewCell::traitCollectionDidChange(previous);
    // Layers already drawn keep their colour until setMaskLayers next runs; a flash started before
    // then fades to this one.
    fillColor_ = currentFillColor();
}

// --- Other row

void PLQChoiceOtherViewCell::init_PLQChoiceViewCell() {
    // Goes first, as it makes the container that receives the text view.
    PLQChoiceViewCell::init_PLQChoiceViewCell();
    textView_ = PLQAnswerTextView::create();
    textView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    textView_->setBackgroundColor(ui::Color::secondarySystemGroupedBackground());
    // shared_from_this works only once a shared_ptr owns the row, so this set-up cannot move into
    // the constructor.
    textView_->setDelegate(std::static_pointer_cast<PLQChoiceOtherViewCell>(shared_from_this()));
    containerView()->addSubview(textView_);
}

void PLQChoiceOtherViewCell::hideTextView(bool hidden) {
    textViewHidden_ = hidden;
    textView_->setHidden(hidden);
    // Swaps the end of the vertical chain between the lowest label and the text view. Before the
    // first label is made only the flag is kept, and it is read when the constraints are built.
    setupConstraints();
}

void PLQChoiceOtherViewCell::addContainerViewBottomConstraint(std::vector<ui::LayoutConstraintPtr>& constraints) {
    if (textViewHidden_) {
        PLQChoiceViewCell::addContainerViewBottomConstraint(constraints);
        return;
    }
    // A 17 point font gives 100, and only a font above 100 points gives more. The low priority
    // lets stronger constraints change the height. With one label 20 high the row comes to 14 + 20
    // + 20 + 100 + 14 = 168.
    auto height = textView_->heightAnchor().constraintEqualToConstant(std::max(textView_->font().pointSize(), 100.0));
    height->setPriority(ui::LayoutPriority(250));
    constraints.insert(
        constraints.end(),
        {height, textView_->topAnchor().constraintEqualTo(lowestLabel()->bottomAnchor(), 20),
         textView_->trailingAnchor().constraintEqualTo(checkView()->leadingAnchor(), -10),
         textView_->leadingAnchor().constraintEqualTo(containerView()->leadingAnchor(), PLQSurveyItemMargin),
         containerView()->bottomAnchor().constraintEqualTo(textView_->bottomAnchor(), 14)});
}

void PLQChoiceOtherViewCell::setMaskLayers() {
    PLQChoiceViewCell::setMaskLayers();
    // Set even when the base call returned early, so the text view has its border outside card
    // style too.
    textView_->layer()->setBorderWidth(0.25);
    textView_->layer()->setBorderColor(ui::Color::lightGray());
    textView_->layer()->setCornerRadius(10);
}

bool PLQChoiceOtherViewCell::textViewShouldBeginEditing(ui::TextView&) {
    if (auto d = delegate()) {
        d->textChoiceOtherCellDidBecomeFirstResponder(*this);
    }
    // The delegate is told but has no say: editing begins whether or not one is set.
    return true;
}

void PLQChoiceOtherViewCell::textViewDidEndEditing(ui::TextView&) {
    if (auto d = delegate()) {
        d->textChoiceOtherCellDidResignFirstResponder(*this);
    }
}

void PLQChoiceOtherViewCell::textViewDidChange(ui::TextView&) {
    // The delegate gets the row, not the text, and can read the new text through textView().
    if (auto d = delegate()) {
        d->textChoiceOtherCellTextDidChange(*this);
    }
}

} // namespace pollaris
