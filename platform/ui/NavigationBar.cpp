#include "ui/NavigationBar.h"

#include "ui/NavigationItem.h"

namespace ui {

NavigationBar::NavigationBar() {
    restyle();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = std::move(color);
    restyle();
}

void NavigationBar::setPrefersLargeTitles(bool prefers) {
    prefersLargeTitles_ = prefers;
    invalidateIntrinsicContentSize();
}

void NavigationBar::setStandardAppearance(NavigationBarAppearance appearance) {
    standardAppearance_ = std::move(appearance);
    restyle();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> appearance) {
    scrollEdgeAppearance_ = std::move(appearance);
    restyle();
}

void NavigationBar::setItems(NavigationItem* top, NavigationItem* back) {
    topItem_ = top;
    backItem_ = back;
    invalidateIntrinsicContentSize();
    restyle();
    setNeedsDisplay();
}

bool NavigationBar::showsBackButton() const {
    return backItem_ != nullptr && topItem_ != nullptr && !topItem_->hidesBackButton();
}

std::optional<std::string> NavigationBar::displayedTitle() const {
    return topItem_ ? topItem_->title() : std::nullopt;
}

bool NavigationBar::showsLargeTitle() const {
    if (!prefersLargeTitles_ || topItem_ == nullptr) {
        return false;
    }
    return topItem_->largeTitleDisplayMode() != NavigationItem::LargeTitleDisplayMode::never;
}

NavigationBarAppearance NavigationBar::effectiveAppearance() const {
    if (topItem_ != nullptr && topItem_->standardAppearance()) {
        return *topItem_->standardAppearance();
    }
    return standardAppearance_;
}

Size NavigationBar::intrinsicContentSize() const {
    return {noIntrinsicMetric, showsLargeTitle() ? largeTitleHeight : defaultHeight};
}

Size NavigationBar::sizeThatFits(Size size) const {
    return {size.width, intrinsicContentSize().height};
}

void NavigationBar::restyle() {
    // The appearance's colour wins over the bar tint; a transparent appearance shows nothing.
    auto appearance = effectiveAppearance();
    std::optional<Color> background;
    switch (appearance.background()) {
    case NavigationBarAppearance::Background::transparent:
        break;
    case NavigationBarAppearance::Background::opaque:
        background = Color::systemBackground();
        break;
    case NavigationBarAppearance::Background::default_:
        background = Color::secondarySystemBackground();
        break;
    }
    if (barTintColor_) {
        background = barTintColor_;
    }
    if (appearance.backgroundColor()) {
        background = appearance.backgroundColor();
    }
    setBackgroundColor(background);
}

std::string NavigationBar::debugDetails() const {
    auto title = displayedTitle();
    return title ? "title=" + *title : std::string();
}

} // namespace ui
