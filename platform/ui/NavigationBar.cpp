#include "ui/NavigationBar.h"

#include "ui/Label.h"
#include "ui/NavigationItem.h"

namespace ui {

namespace {

void styleTitle(Label& label, const std::optional<std::string>& text, const TextAttributes& attributes,
                const Font& defaultFont) {
    if (label.text() != text) {
        label.setText(text);
    }
    auto font = attributes.font.value_or(defaultFont);
    if (!(label.font() == font)) {
        label.setFont(font);
    }
    auto color = attributes.foregroundColor.value_or(Color::label());
    if (!(label.textColor() == color)) {
        label.setTextColor(color);
    }
}

} // namespace

NavigationBar::NavigationBar() : titleLabel_(Label::create()), largeTitleLabel_(Label::create()) {
    titleLabel_->setTextAlignment(TextAlignment::center);
    restyle();
}

void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    // Added here: a view cannot take subviews while it is being made.
    if (!titleLabel_->superview()) {
        addSubview(titleLabel_);
        addSubview(largeTitleLabel_);
    }
    // The appearance's text attributes win over the bar's own.
    auto appearance = effectiveAppearance();
    bool large = showsLargeTitle();
    auto title = displayedTitle();
    styleTitle(*titleLabel_, large ? std::nullopt : title,
               titleTextAttributes_.merged(appearance.titleTextAttributes()), Font::boldSystemFont(17));
    styleTitle(*largeTitleLabel_, large ? title : std::nullopt,
               largeTitleTextAttributes_.merged(appearance.largeTitleTextAttributes()), Font::boldSystemFont(34));
    auto b = bounds();
    titleLabel_->setFrame(Rect(b.origin.x + 16, b.origin.y, std::max(0.0, b.size.width - 32), defaultHeight));
    largeTitleLabel_->setFrame(Rect(b.origin.x + 16, b.origin.y + defaultHeight, std::max(0.0, b.size.width - 32),
                                    std::max(0.0, b.size.height - defaultHeight)));
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    barTintColor_ = std::move(color);
    restyle();
}

void NavigationBar::setPrefersLargeTitles(bool prefers) {
    prefersLargeTitles_ = prefers;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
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
    setNeedsLayout();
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
