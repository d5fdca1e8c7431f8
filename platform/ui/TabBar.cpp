/*
 * Lays out and paints a row of equal tabs. The setters only store a value and ask for a layout or
 * a redraw; layoutSubviews then brings views_ to the length of items_, pairs the two by index and
 * refills each image and label from its item. Items are shared objects read during layout, so a
 * change made to one shows up at the next layout.
 */
#include "ui/TabBar.h"

#include "ui/GraphicsContext.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>

namespace ui {

namespace {
constexpr double titleInset = 4;
} // namespace

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
    items_ = std::move(items);
    setNeedsLayout();
}

void TabBar::setSelectedItem(std::shared_ptr<TabBarItem> item) {
    selectedItem_ = std::move(item);
    setNeedsLayout();
}

// A redraw is enough here because only draw reads this colour; the unselected tint goes into
// subviews and so needs a layout.
void TabBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = std::move(color);
    setNeedsDisplay();
}

void TabBar::setUnselectedItemTintColor(std::optional<Color> color) {
    unselectedItemTintColor_ = std::move(color);
    setNeedsLayout();
}

// In a bar 320 wide with 4 items, the item at index 2 gets x 160 and width 80. The early return
// also keeps an empty list away from the division. The height stops at defaultHeight, so a taller
// bar keeps its tabs at its top.
Rect TabBar::frameForItem(const std::shared_ptr<TabBarItem>& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) {
        return {};
    }
    Rect b = bounds();
    double width = b.width() / double(items_.size());
    return Rect(b.minX() + width * double(it - items_.begin()), b.minY(), width, std::min(b.height(), defaultHeight));
}

void TabBar::layoutSubviews() {
    View::layoutSubviews();
    while (views_.size() > items_.size()) {
        views_.back().image->removeFromSuperview();
        views_.back().title->removeFromSuperview();
        views_.pop_back();
    }
    while (views_.size() < items_.size()) {
        ItemViews views{ImageView::create(), Label::create()};
        views.title->setFont(Font::systemFont(10, FontWeight::medium));
        views.title->setTextAlignment(TextAlignment::center);
        addSubview(views.image);
        addSubview(views.title);
        views_.push_back(std::move(views));
    }
    Color unselected = unselectedItemTintColor_.value_or(Color::systemGray());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const TabBarItem& item = *items_[i];
        ItemViews& views = views_[i];
        bool selected = items_[i] == selectedItem_;
        Color tint = selected ? tintColor() : unselected;
        // Being disabled outranks being selected: the tint is then the faded unselected one.
        if (!item.isEnabled()) {
            tint = unselected.withAlphaComponent(0.5);
        }
        Rect part = frameForItem(items_[i]);
        views.image->setImage(selected ? item.selectedImage() : item.image());
        views.image->setTintColor(tint);
        Size imageSize = views.image->image() ? views.image->image()->size() : Size{};
        // Centres the image 18 below the part's top; one 24 high spans 6 to 30.
        views.image->setFrame(Rect(part.midX() - imageSize.width / 2, part.minY() + 18 - imageSize.height / 2,
                                   imageSize.width, imageSize.height));
        views.title->setText(item.title());
        views.title->setTextColor(tint);
        // Equal parts with the image above the title; a title keeps an inset within its part, so that it never
        // touches its neighbour or the screen's edge (a longer one is cut short).
        double room = std::max(0.0, part.width() - 2 * titleInset);
        // A part 80 wide leaves 72 for the title.
        Size titleSize = views.title->sizeThatFits({room, 0});
        double titleWidth = std::min(titleSize.width, room);
        views.title->setFrame(
            Rect(part.midX() - titleWidth / 2, part.minY() + 35 - titleSize.height / 2, titleWidth, titleSize.height));
    }
}

void TabBar::draw(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    Rect b = bounds();
    context.saveGState();
    Color background = barTintColor_.value_or(Color::secondarySystemBackground().withAlphaComponent(0.94));
    context.setFillColor(background);
    context.fill(b);
    context.setFillColor(Color::separator());
    // Drawn after the background, which would cover it.
    context.fill(Rect(b.minX(), b.minY(), b.width(), 0.5));
    context.restoreGState();
}

} // namespace ui
