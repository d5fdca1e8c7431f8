/*
 * Wraps one answer cell in a container view and can dress that container up as a card. create()
 * builds the container, its constraints and the tap handling; setCell() then puts a cell inside,
 * and useCardViewWithTitle() adds the header and the card style, in either order. Two separate
 * constraint lists are kept, one placing header and container, the other tying the cell to the
 * container, so each can be rebuilt without the other. Layout and drawing passes rebuild the
 * card's layers from the container's bounds, and size changes refresh the holder's layout margins.
 */
#include "Pollaris/Common/Views/PLQQuestionStepCellHolderView.h"

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Views/PLQCardLayers.h"

#include <vector>

namespace pollaris {

std::shared_ptr<PLQQuestionStepCellHolderView> PLQQuestionStepCellHolderView::create() {
    auto view = std::make_shared<PLQQuestionStepCellHolderView>();
    // Runs after construction because it calls shared_from_this(), which needs a shared_ptr that
    // already owns the view.
    view->init_PLQQuestionStepCellHolderView();
    return view;
}

void PLQQuestionStepCellHolderView::init_PLQQuestionStepCellHolderView() {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The view owns the recognizer, so a strong pointer in the closure would form a cycle and keep
    // both alive.
    std::weak_ptr<PLQQuestionStepCellHolderView> weak =
        std::static_pointer_cast<PLQQuestionStepCellHolderView>(shared_from_this());
    tap->addTarget(shared_from_this(), "tapAction", [weak](ui::GestureRecognizer&) {
        if (auto holder = weak.lock()) {
            holder->tapAction();
        }
    });
    addGestureRecognizer(tap);
    // The container has to exist and be a subview before setupConstraints() refers to it.
    setupContainerView();
    setBackgroundColor(ui::Color::clear());
    setupConstraints();
}

void PLQQuestionStepCellHolderView::setupContainerView() {
    if (!containerView_) {
        containerView_ = ui::View::create();
    }
    containerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Its bottom margin places it; a safe-area inset added to it would feed back into its own height.
    containerView_->setInsetsLayoutMarginsFromSafeArea(false);
    addSubview(containerView_);
}

void PLQQuestionStepCellHolderView::setupConstraints() {
    // The old set is deactivated first; otherwise the container's top could stay tied to the
    // holder's top and to the header's bottom at once.
    ui::LayoutConstraint::deactivate(containerConstraints_);
    containerConstraints_.clear();
    if (cardHeaderView_) {
        containerConstraints_ = {cardHeaderView_->topAnchor().constraintEqualTo(topAnchor()),
                                 cardHeaderView_->leftAnchor().constraintEqualTo(leftAnchor()),
                                 cardHeaderView_->rightAnchor().constraintEqualTo(rightAnchor()),
                                 containerView_->topAnchor().constraintEqualTo(cardHeaderView_->bottomAnchor())};
    } else {
        containerConstraints_ = {containerView_->topAnchor().constraintEqualTo(topAnchor())};
    }
    // Only the container is inset, while a header spans the full width. The right constant is
    // negative because it is an offset from the holder's right edge: a margin of 20 makes the
    // container 40 points narrower than the holder.
    double margin = PLQCardLeftRightMarginForWindow(window());
    containerConstraints_.push_back(containerView_->leftAnchor().constraintEqualTo(leftAnchor(), margin));
    containerConstraints_.push_back(containerView_->rightAnchor().constraintEqualTo(rightAnchor(), -margin));
    ui::LayoutConstraint::activate(containerConstraints_);
}

void PLQQuestionStepCellHolderView::setCell(const std::shared_ptr<PLQSurveyAnswerCell>& cell) {
    // Releases the previous cell before the new one is stored, since cellConstraints_ refers to
    // the old one. A null argument therefore just leaves the container empty.
    if (cell_) {
        ui::LayoutConstraint::deactivate(cellConstraints_);
        cellConstraints_.clear();
        cell_->removeFromSuperview();
    }
    cell_ = cell;
    if (!cell_) {
        return;
    }
    cell_->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (cell_->shouldDisplayWithSeparators()) {
        cell_->setShowTopSeparator(true);
        cell_->setShowBottomSeparator(true);
    }
    // Comes before the constraints are activated, because they need the cell and the container in
    // one view hierarchy.
    containerView_->addSubview(cell_);
    showCardFaceThroughCell();
    setUpCellConstraints();
}

void PLQQuestionStepCellHolderView::showCardFaceThroughCell() {
    // A table cell paints the system background, which in the dark is a black band across the grey card.
    if (cardView_ && cell_) {
        cell_->setBackgroundColor(ui::Color::clear());
    }
}

void PLQQuestionStepCellHolderView::setUpCellConstraints() {
    // The container has no height of its own; it wraps the cell plus its own vertical margins.
    // With margins of 8 and a cell 44 points high, it becomes 8 + 44 + 8 = 60. The cell's bottom
    // is also tied to the holder's margin guide, which links the holder's height to the content.
    cellConstraints_ = {
        cell_->topAnchor().constraintEqualTo(containerView_->layoutMarginsGuide()->topAnchor()),
        cell_->bottomAnchor().constraintEqualTo(layoutMarginsGuide()->bottomAnchor()),
        cell_->leftAnchor().constraintEqualTo(containerView_->leftAnchor()),
        cell_->rightAnchor().constraintEqualTo(containerView_->rightAnchor()),
        containerView_->layoutMarginsGuide()->bottomAnchor().constraintEqualTo(cell_->bottomAnchor()),
    };
    ui::LayoutConstraint::activate(cellConstraints_);
}

void PLQQuestionStepCellHolderView::tapAction() {
    if (cell_) {
        cell_->becomeFirstResponder();
    }
}

void PLQQuestionStepCellHolderView::updateLayoutMargins() {
    auto margins = PLQStandardFullScreenLayoutMarginsForView(shared_from_this());
    // Unchanged margins are not set again, which matters because one resize can reach this method
    // through several of the overrides below.
    if (layoutMargins() != margins) {
        setLayoutMargins(margins);
    }
}

void PLQQuestionStepCellHolderView::setBounds(const ui::Rect& bounds) {
    PLQQuestionStepCustomView::setBounds(bounds);
    updateLayoutMargins();
}

void PLQQuestionStepCellHolderView::setFrame(const ui::Rect& frame) {
    PLQQuestionStepCustomView::setFrame(frame);
    updateLayoutMargins();
}

void PLQQuestionStepCellHolderView::boundsDidChange(const ui::Rect& oldBounds) {
    PLQQuestionStepCustomView::boundsDidChange(oldBounds);
    updateLayoutMargins();
}

// --- Card

void PLQQuestionStepCellHolderView::useCardViewWithTitle(std::optional<std::string> title,
                                                         std::optional<std::string> detailText,
                                                         std::shared_ptr<PLQLearnMoreView> learnMoreView,
                                                         std::optional<std::string> progressText,
                                                         std::optional<std::string> tagText,
                                                         bool hasMultipleChoiceFormItem) {
    // The order counts: setUpCardHeader() reads title_, showCardFaceThroughCell() tests cardView_,
    // and setupConstraints() chooses its set by whether a header exists. The layout requested at
    // the end leads to setMaskLayers().
    title_ = std::move(title);
    cardView_ = true;
    setBackgroundColor(ui::Color::clear());
    showCardFaceThroughCell();
    setUpCardHeader(std::move(detailText), std::move(learnMoreView), std::move(progressText), std::move(tagText),
                    hasMultipleChoiceFormItem);
    setupConstraints();
    setNeedsLayout();
}

void PLQQuestionStepCellHolderView::setUpCardHeader(std::optional<std::string> detailText,
                                                    std::shared_ptr<PLQLearnMoreView> learnMoreView,
                                                    std::optional<std::string> progressText,
                                                    std::optional<std::string> tagText,
                                                    bool hasMultipleChoiceFormItem) {
    if (!cardHeaderView_) {
        cardHeaderView_ = PLQSurveyCardHeaderView::initWithTitle(title_, std::move(detailText),
                                                                 std::move(learnMoreView), std::move(progressText),
                                                                 std::move(tagText), false, hasMultipleChoiceFormItem);
        cardHeaderView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(cardHeaderView_);
    }
    // Tests for a missing title, not an empty one: an empty string still keeps the header.
    if (!title_) {
        // A card without a title has no header.
        ui::LayoutConstraint::deactivate(containerConstraints_);
        containerConstraints_.clear();
        cardHeaderView_->removeFromSuperview();
        cardHeaderView_ = nullptr;
    }
}

void PLQQuestionStepCellHolderView::setMaskLayers() {
    if (!cardView_) {
        return;
    }
    if (contentMaskLayer_) {
        // Iterates over a copy, because removing a sublayer changes the list being walked.
        for (const auto& sublayer : std::vector(contentMaskLayer_->sublayers())) {
            sublayer->removeFromSuperlayer();
        }
        contentMaskLayer_->removeFromSuperlayer();
    }
    // With a title the header sits directly above, so only the bottom corners are rounded; without
    // one the container is the whole card and all four are.
    const unsigned corners =
        title_ ? ui::RectCorner::bottomLeft | ui::RectCorner::bottomRight : unsigned(ui::RectCorner::allCorners);
    ui::Rect bounds = containerView_->bounds();
    contentMaskLayer_ = ui::ShapeLayer::create();
    contentMaskLayer_->setPath(
        ui::BezierPath::roundedRect(bounds, corners, {PLQCardDefaultCornerRadii, PLQCardDefaultCornerRadii}));
    auto fore = ui::ShapeLayer::create();
    fore->setZPosition(0);
    fore->setFillColor(ui::Color::secondarySystemGroupedBackground());
    // The face lies over the separator-coloured shape, and its path takes the border width into
    // account, so that the rim remains visible.
    fore->setPath(PLQCardForePath(bounds, corners, PLQCardDefaultBorderWidth));
    contentMaskLayer_->addSublayer(fore);
    contentMaskLayer_->addSublayer(ui::ShapeLayer::create());
    contentMaskLayer_->setFillColor(ui::Color::separator());
    // Index 0 puts the card behind the container's other sublayers, so the cell's content stays in
    // front.
    containerView_->layer()->insertSublayer(contentMaskLayer_, 0);
}

void PLQQuestionStepCellHolderView::layoutSubviews() {
    // The base lays out first, so the card's paths are built from bounds taken after that pass.
    PLQQuestionStepCustomView::layoutSubviews();
    setMaskLayers();
}

void PLQQuestionStepCellHolderView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    PLQQuestionStepCustomView::draw(context, rect);
    setMaskLayers();
}

std::optional<std::vector<fnd::Id>> PLQQuestionStepCellHolderView::accessibilityElements() const {
    // Passes on the cell's own elements; without a cell the result is empty.
    return cell_ ? cell_->accessibilityElements() : std::nullopt;
}

} // namespace pollaris
