/*
 * Lays out, measures and paints one table row: a content view from the left edge, an accessory at
 * the right, a selection fill and a separator line. The setters mostly store state and ask for a
 * later layout or redraw; layoutSubviews and draw then turn that state into frames and pixels.
 * Measuring and layout both take accessorySpace off the width, so a row's height is computed for
 * the width its content will get. The content view is attached, and the built-in parts are made,
 * only once something needs them.
 */
#include "ui/TableViewCell.h"

#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <fmt/format.h>

namespace ui {

// Shared ownership matters here: installContentView attaches nothing until a shared_ptr owns the
// cell.
std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, const std::string& reuseIdentifier) {
    return std::make_shared<TableViewCell>(style, reuseIdentifier);
}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create()) {
    setBackgroundColor(Color::systemBackground());
    contentView_->setDirectionalLayoutMargins({11, 16, 11, 16});
    // Rows reach past the visible part of the table, whose safe area would otherwise eat into their margins.
    setInsetsLayoutMarginsFromSafeArea(false);
    contentView_->setInsetsLayoutMarginsFromSafeArea(false);
    contentView_->setPreservesSuperviewLayoutMargins(true);
    // The table places its rows by frame: a row made or changed as the table scrolls is solved on its own.
    setKeepsOwnLayoutEngine(true);
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
    makeBuiltInContent();
    return builtIn_->textLabel();
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    makeBuiltInContent();
    return builtIn_->secondaryTextLabel();
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    makeBuiltInContent();
    return builtIn_->imageView();
}

void TableViewCell::setImageSlotSide(std::optional<double> side) {
    makeBuiltInContent();
    builtIn_->setImageSlotSide(side);
    setNeedsLayout();
}

void TableViewCell::makeBuiltInContent() {
    // The parts are made once. Nothing here changes style_ after construction, so their placement
    // stays valid.
    if (builtIn_) {
        return;
    }
    using Placement = ListContentView::SecondaryPlacement;
    Placement placement = style_ == TableViewCellStyle::defaultStyle ? Placement::none
                          : style_ == TableViewCellStyle::subtitle   ? Placement::below
                                                                     : Placement::trailing;
    builtIn_ = ListContentView::install(*contentView_, placement);
    // A subclass adjusts the parts after this cell's layout, which parts placed again without it would undo. The
    // parts sit in the content view, in the cell.
    builtIn_->setPartsPlacedElsewhereHandler([](ListContentView& parts) {
        // The handler captures nothing and finds the cell through the view tree, so it keeps no
        // cell alive. A content view that is not attached yet yields no cell, and nothing is
        // requested.
        auto content = parts.superview();
        if (auto cell = content ? content->superview() : nullptr) {
            cell->setNeedsLayout();
        }
    });
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    accessoryChanged();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
    // The old view has to leave the hierarchy before its pointer is overwritten. Passing null
    // brings back the mark chosen by accessoryType_.
    if (accessoryView_) {
        accessoryView_->removeFromSuperview();
    }
    accessoryView_ = std::move(view);
    if (accessoryView_) {
        addSubview(accessoryView_);
    }
    accessoryChanged();
}

void TableViewCell::accessoryChanged() {
    // Layout, because the content view's width depends on the accessory; redraw, because the
    // standard marks are painted in draw and are not subviews.
    setNeedsLayout();
    setNeedsDisplay();
}

double TableViewCell::accessorySpace() const {
    if (accessoryView_) {
        // The view's own width plus the 16 kept free to its right, so its frame must be sized
        // beforehand. A view 50 wide takes 66 and leaves 254 of a 320 wide cell.
        return accessoryView_->frame().width() + 16;
    }
    return accessoryType_ == TableViewCellAccessoryType::none ? 0 : accessoryWidth;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    setNeedsDisplay();
}

void TableViewCell::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    (void)animated;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void TableViewCell::setEditing(bool editing, bool animated) {
    (void)animated;
    editing_ = editing;
    setNeedsLayout();
}

void TableViewCell::setSeparatorInset(std::optional<EdgeInsets> inset) {
    separatorInset_ = inset;
    setNeedsDisplay();
}

void TableViewCell::prepareForReuse() {
    // Written directly, so overridden setters do not run. Text, images, accessory and the cell's
    // own separator inset stay from the previous row and must be set again for the next one.
    selected_ = false;
    highlighted_ = false;
    editing_ = false;
    setNeedsDisplay();
}

void TableViewCell::setSeparator(bool shown, const std::optional<Color>& color, const EdgeInsets& inset) {
    separatorShown_ = shown;
    separatorColor_ = color;
    tableSeparatorInset_ = inset;
    setNeedsDisplay();
}

const std::shared_ptr<View>& TableViewCell::contentView() {
    installContentView();
    return contentView_;
}

void TableViewCell::installContentView() {
    // weak_from_this() is expired during construction, so an early call does nothing and a later
    // one attaches the view. Index 0 keeps it beneath an accessory view added earlier.
    if (!contentView_->superview() && !weak_from_this().expired()) {
        insertSubview(contentView_, 0);
    }
}

double TableViewCell::fittingHeight(double width) {
    // Empty parts are hidden as in layoutSubviews, so that measured and laid out content agree.
    if (builtIn_) {
        builtIn_->hideEmptyParts();
    }
    return fittedHeight(*contentView(), width, std::max(0.0, width - accessorySpace()));
}

void TableViewCell::layoutSubviews() {
    if (builtIn_) {
        builtIn_->hideEmptyParts();
    }
    installContentView();
    View::layoutSubviews();
    Rect b = bounds();
    double accessory = accessorySpace();
    // With a standard accessory a 320 wide cell gives its content 320 - 34 = 286. The clamp keeps
    // the width from going negative in a very narrow cell.
    contentView_->setFrame(Rect(0, 0, std::max(0.0, b.width() - accessory), b.height()));
    if (builtIn_) {
        // The built-in parts have their final frames when this returns, so a subclass may adjust them after it.
        builtIn_->placePartsNow();
    }
    if (accessoryView_) {
        Size size = accessoryView_->frame().size;
        // Keeps the view's size and centres it vertically. In a 320 by 44 cell, a 50 by 20 view
        // lands at x 254, y 12, right where the content view ends.
        accessoryView_->setFrame(
            Rect(b.width() - 16 - size.width, (b.height() - size.height) / 2, size.width, size.height));
    }
}

void TableViewCell::draw(GraphicsContext& context, const Rect& rect) {
    View::draw(context, rect);
    Rect b = bounds();
    bool showsSelection = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::none;
    if (showsSelection) {
        context.setFillColor(Color::systemGray4());
        context.fill(b);
    }
    if (!accessoryView_ && accessoryType_ != TableViewCellAccessoryType::none) {
        // Drawn marks: a chevron for disclosure, a tick for a checkmark, a ring for detail buttons.
        double x = b.width() - accessoryWidth + 10, mid = b.height() / 2;
        // At width 320, x is 296: the chevron spans 300 to 306, the tick 296 to 310 and the ring
        // 296 to 312, all within the strip from 286 that accessorySpace reserves.
        auto path = BezierPath::create();
        switch (accessoryType_) {
        case TableViewCellAccessoryType::disclosureIndicator:
            path->moveTo({x + 4, mid - 6});
            path->addLineTo({x + 10, mid});
            path->addLineTo({x + 4, mid + 6});
            context.setStrokeColor(Color::tertiaryLabel());
            break;
        case TableViewCellAccessoryType::checkmark:
            path->moveTo({x, mid});
            path->addLineTo({x + 5, mid + 5});
            path->addLineTo({x + 14, mid - 6});
            context.setStrokeColor(tintColor());
            break;
        // Both detail types end up here; none was ruled out above.
        default:
            path = BezierPath::ovalIn(Rect(x, mid - 8, 16, 16));
            context.setStrokeColor(tintColor());
            break;
        }
        context.setLineWidth(2);
        context.stroke(*path);
    }
    // The cell's own inset replaces the table's as a whole; the two are not added.
    EdgeInsets inset = separatorInset_.value_or(tableSeparatorInset_);
    if (separatorShown_ && !showsSelection) {
        double height = 0.5;
        context.setFillColor(separatorColor_.value_or(Color::separator()));
        context.fill(
            Rect(inset.left, b.height() - height, std::max(0.0, b.width() - inset.left - inset.right), height));
    }
}

std::string TableViewCell::debugDetails() const {
    std::string details = fmt::format("reuseIdentifier={}", reuseIdentifier_);
    if (selected_) {
        details += " selected";
    }
    return details;
}

} // namespace ui
