/*
 * Measures, lays out and draws the reusable views of a list. A cell measures its content view at
 * the row width, then stretches that view over its bounds at layout. Selection and highlight are
 * plain flags that request a redraw, and the list cell paints them as a rounded fill.
 */
#include "ui/CollectionViewCell.h"

#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"

namespace ui {

double CollectionReusableView::fittingHeight(double width) {
    double fitted =
        systemLayoutSizeFitting({width, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel).height;
    // Without constraints that give a height the fitted value is 0, so the current frame height is
    // used instead.
    return fitted > 0 ? fitted : frame().height();
}

CollectionViewCell::CollectionViewCell() : contentView_(View::create()) {
    contentView_->setDirectionalLayoutMargins({11, 16, 11, 16});
    contentView_->setInsetsLayoutMarginsFromSafeArea(false);
    setInsetsLayoutMarginsFromSafeArea(false);
    // Placed by frame, as table rows are: solved on its own.
    setKeepsOwnLayoutEngine(true);
}

const std::shared_ptr<View>& CollectionViewCell::contentView() {
    // During construction no shared pointer owns the cell yet, so the view is returned unattached;
    // a later call inserts it at index 0, behind the other subviews.
    if (!contentView_->superview() && !weak_from_this().expired()) {
        insertSubview(contentView_, 0);
    }
    return contentView_;
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    setNeedsDisplay();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void CollectionViewCell::prepareForReuse() {
    // Set directly rather than through the virtual setters, so subclass overrides of those do not
    // run here.
    selected_ = false;
    highlighted_ = false;
    setNeedsDisplay();
}

double CollectionViewCell::fittingHeight(double width) {
    return fittedHeight(*contentView(), width, width);
}

void CollectionViewCell::layoutSubviews() {
    contentView()->setFrame(bounds());
    View::layoutSubviews();
}

void CollectionViewListCell::setContentConfiguration(std::optional<ListContentConfiguration> configuration) {
    configuration_ = std::move(configuration);
    if (!configuration_) {
        if (listContentView_) {
            listContentView_->removeFromSuperview();
            listContentView_.reset();
        }
        return;
    }
    if (!listContentView_) {
        listContentView_ = ListContentView::install(*contentView(), ListContentView::SecondaryPlacement::below);
    }
    listContentView_->apply(*configuration_);
}

void CollectionViewListCell::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    if (isSelected() || isHighlighted()) {
        context.setFillColor(Color::systemGray4());
        context.fill(*BezierPath::roundedRect(bounds(), 10));
    }
}

} // namespace ui
