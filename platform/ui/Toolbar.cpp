/*
 * Shows a row of bar button items, with items_ and views_ kept index for index. setItems rebuilds
 * both arrays, while reloadItemViews reconfigures the buttons already there. Both ask for a
 * layout, in which layoutSubviews measures the row and then places it; colour changes ask for a
 * redraw alone.
 */
#include "ui/Toolbar.h"

#include "ui/GraphicsContext.h"

#include <algorithm>

namespace ui {

Toolbar::Toolbar(const Rect& frame) : Subclass(frame) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
    (void)animated;
    for (const auto& view : views_) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    // Later code dereferences items without a check, so nulls must go before views are made.
    std::erase(items, nullptr);
    items_ = std::move(items);
    views_.clear();
    for (const auto& item : items_) {
        auto view = makeBarButtonView(item, traitCollection());
        if (view) {
            addSubview(view);
        }
        // A null view is stored too; skipping it would shift the indexes of the items after it.
        views_.push_back(view);
    }
    setNeedsLayout();
}

void Toolbar::reloadItemViews() {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // A custom view may itself be a Button; it belongs to its item's creator and is not
        // restyled.
        if (auto button = std::dynamic_pointer_cast<Button>(views_[i]); button && !items_[i]->customView()) {
            configureBarButton(*button, *items_[i], traitCollection());
        }
    }
    setNeedsLayout();
}

std::shared_ptr<View> Toolbar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? nullptr : views_[std::size_t(it - items_.begin())];
}

void Toolbar::setBarTintColor(std::optional<Color> color) {
    barTint_ = std::move(color);
    setNeedsDisplay();
}

void Toolbar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    setNeedsDisplay();
}

// A rotation can swap the items' images.
void Toolbar::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    reloadItemViews();
}

void Toolbar::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    double used = 0;
    int flexible = 0;
    std::vector<double> widths(items_.size(), 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (item->systemItem() == BarButtonItem::SystemItem::flexibleSpace) {
            ++flexible;
            continue;
        }
        widths[i] = views_[i] ? views_[i]->frame().width() : item->width();
        // A positive item width overrides the view's own; zero keeps the view's current width.
        if (item->width() > 0 && !item->isSpace()) {
            widths[i] = item->width();
        }
        used += widths[i];
    }
    // The empty case is split off because size() - 1 would wrap around at zero.
    double gaps = items_.empty() ? 0 : itemSpacing * double(items_.size() - 1);
    // In a 320-wide bar with items of 40 and 60 around one flexible space, 320 - 32 - 100 - 16
    // leaves 172 for the space, and the last item ends at 304. An overfull row gives flexible
    // spaces zero.
    double spare = std::max(0.0, b.width() - 2 * edgeMargin - used - gaps);
    double x = b.minX() + edgeMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->systemItem() == BarButtonItem::SystemItem::flexibleSpace) {
            widths[i] = spare / flexible;
        }
        if (const auto& view = views_[i]) {
            double h = std::min(view->frame().height(), b.height());
            view->setFrame(Rect(x, b.minY() + (b.height() - h) / 2, widths[i], h));
        }
        x += widths[i] + itemSpacing;
    }
}

void Toolbar::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    context.saveGState();
    Color background = barTint_.value_or(Color::secondarySystemBackground());
    // The slight transparency applies to the default colour only; a set tint is drawn as given.
    context.setFillColor(translucent_ && !barTint_ ? background.withAlphaComponent(0.94) : background);
    context.fill(b);
    context.setFillColor(Color::separator());
    context.fill(Rect(b.minX(), b.minY(), b.width(), 0.5));
    context.restoreGState();
}

} // namespace ui
