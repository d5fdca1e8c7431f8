/*
 * Draws a button from stored colours and a stored theme. Configuring replaces both and applies the
 * whole look; later changes of tint or traits apply it again from the same fields, while a change
 * of state only picks another set of colours. Titles that may wrap take a second path: their size
 * is measured for the width at hand, a new width asks for a new measurement, and layout corrects
 * the frames that the platform's own pass has set.
 */
#include "Components/CustomButton.h"

#include "ui/Font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace brivant {

namespace {

// Tint, background and border of a style's normal state.
std::array<ui::Color, 3> normalColors(ButtonStyle style, const Theme& theme) {
    switch (style) {
    case ButtonStyle::danger:
        return {theme.destructiveButtonTextColor(), theme.destructiveButtonColor(), ui::Color::clear()};
    case ButtonStyle::outline:
        return {theme.primaryTintColor(), ui::Color::clear(), theme.primaryTintColor()};
    case ButtonStyle::textOnly:
        return {theme.primaryTintColor(), ui::Color::clear(), ui::Color::clear()};
    case ButtonStyle::primary:
        // Primary shares the return below the switch, which also gives a result for a value
        // outside the enumerators.
        break;
    }
    return {theme.primaryButtonTextColor(), theme.primaryButtonColor(), ui::Color::clear()};
}

// A clear colour stays clear; any other takes the step's alpha.
ui::Color faded(const ui::Color& color, double alpha) {
    // Without this check the clear background of an outline button would be given an alpha of 0.7
    // or 0.3 and could become visible.
    return color == ui::Color::clear() ? ui::Color::clear() : color.withAlphaComponent(alpha);
}

} // namespace

CustomButton::Colors::Colors(ButtonStyle style, const Theme& theme) : Colors(normalColors(style, theme)) {}

CustomButton::Colors::Colors(const ui::Color& tint, const ui::Color& background, const ui::Color& border)
    : normalTintColor(tint), normalBackgroundColor(background), normalBorderColor(border),
      highlightedTintColor(faded(tint, 0.7)), highlightedBackgroundColor(faded(background, 0.7)),
      highlightedBorderColor(faded(border, 0.7)), disabledTintColor(faded(tint, 0.3)),
      disabledBackgroundColor(faded(background, 0.3)), disabledBorderColor(faded(border, 0.3)) {}

std::shared_ptr<CustomButton> CustomButton::create(ButtonStyle style, std::shared_ptr<Theme> theme) {
    // The type has to be custom, or configureWithStyle would return without styling the button.
    auto button = std::make_shared<CustomButton>(ui::ButtonType::custom);
    button->configureWithStyle(style, std::move(theme));
    return button;
}

CustomButton::CustomButton(ui::ButtonType type) : CustomButton(ui::Rect{}, type) {}

// The colours read the theme through currentTheme_, so that member must stay declared before
// currentColors_: members are initialised in the order of declaration.
CustomButton::CustomButton(const ui::Rect& frame, ui::ButtonType type)
    : Subclass(frame, type), currentTheme_(Theme::current()), currentColors_(ButtonStyle::primary, *currentTheme_) {}

void CustomButton::configureWithStyle(ButtonStyle style, std::shared_ptr<Theme> theme) {
    if (buttonType() != ui::ButtonType::custom) {
        return;
    }
    currentStyle_ = style;
    currentTheme_ = theme ? std::move(theme) : Theme::current();
    currentColors_ = Colors(style, *currentTheme_);
    // A tint change can lead to tintColorDidChange, which applies the style from the stored
    // fields, so style, theme and colours are all set before this line. The call after it applies
    // the look even if the tint is the same as before.
    setTintColor(currentTheme_->primaryTintColor());
    applyStyle();
}

void CustomButton::configureWithImage(const std::shared_ptr<ui::Image>& image) {
    for (auto state : {ui::ControlState::normal, ui::ControlState::highlighted, ui::ControlState::selected,
                       ui::ControlState::disabled}) {
        setImage(image, state);
    }
    ui::EdgeInsets content = contentEdgeInsets();
    // The 5 is added to the left inset already there, whereas the image insets below are replaced.
    content.left += 5;
    setContentEdgeInsets(content);
    setImageEdgeInsets({0, -10, 0, 0});
}

void CustomButton::applyStyle() {
    double size = ui::FontDescriptor::preferred(ui::TextStyle::headline, traitCollection()).pointSize();
    // The title is one point larger than the headline size, so 17 gives 18. A size that is not a
    // positive finite number falls back to 18.
    size = (std::isfinite(size) && size > 0) ? size + 1 : 18;
    titleLabel()->setFont(ui::Font::boldSystemFont(size));
    setTitleColor(currentColors_.normalTintColor, ui::ControlState::normal);
    setTitleColor(currentColors_.highlightedTintColor, ui::ControlState::highlighted);
    // Selected shares the highlighted colour, matching the choice in updateStateColors.
    setTitleColor(currentColors_.highlightedTintColor, ui::ControlState::selected);
    setTitleColor(currentColors_.disabledTintColor, ui::ControlState::disabled);
    layer()->setBorderWidth(currentTheme_->buttonBorderWidth());
    layer()->setCornerRadius(currentTheme_->buttonCornerRadius());
    // Title colours are registered per state above, but background, border and image tint are set
    // for the present state alone. That is why each state setter has to call this again.
    updateStateColors(currentColors_);
    // The font sets the title's size.
    invalidateIntrinsicContentSize();
}

void CustomButton::updateStateColors(const Colors& colors) {
    // Disabled is the starting choice and wins over the others: a button that is both selected and
    // disabled shows the disabled colours.
    const ui::Color* tint = &colors.disabledTintColor;
    const ui::Color* background = &colors.disabledBackgroundColor;
    const ui::Color* border = &colors.disabledBorderColor;
    if (isEnabled() && (isHighlighted() || isSelected())) {
        tint = &colors.highlightedTintColor;
        background = &colors.highlightedBackgroundColor;
        border = &colors.highlightedBorderColor;
    } else if (isEnabled()) {
        tint = &colors.normalTintColor;
        background = &colors.normalBackgroundColor;
        border = &colors.normalBorderColor;
    }
    setBackgroundColor(*background);
    layer()->setBorderColor(*border);
    imageView()->setTintColor(*tint);
}

void CustomButton::setHighlighted(bool highlighted) {
    // The base class goes first, because the colours are picked from the state it stores.
    Subclass::setHighlighted(highlighted);
    updateStateColors(currentColors_);
}

void CustomButton::setSelected(bool selected) {
    Subclass::setSelected(selected);
    updateStateColors(currentColors_);
}

void CustomButton::setEnabled(bool enabled) {
    Subclass::setEnabled(enabled);
    updateStateColors(currentColors_);
}

bool CustomButton::wrapsTitle() const {
    // A line count of 0 or of more than 1 takes the wrapping path; a missing or empty title stays
    // with the platform's sizing.
    auto title = currentTitle();
    return titleLabel()->numberOfLines() != 1 && title && !title->empty();
}

ui::Size CustomButton::wrappedTitleSize(double areaWidth) const {
    auto image = currentImage();
    const ui::EdgeInsets& insets = titleEdgeInsets();
    // The image and the title insets take their share first: an area of 200 with an image of 20
    // and insets of 5 and 5 leaves 170. At least 1 remains, because 0 stands for unlimited and a
    // crowded title would otherwise be measured as if it had endless room.
    double width =
        areaWidth > 0 ? std::max(1.0, areaWidth - (image ? image->size().width : 0) - insets.left - insets.right) : 0;
    return titleLabel()->sizeThatFits({width, 0});
}

std::optional<ui::Size> CustomButton::intrinsicContentSizeAtWidth(double width) const {
    if (!wrapsTitle()) {
        return std::nullopt;
    }
    const ui::EdgeInsets& content = contentEdgeInsets();
    // Content insets come off here, image and title insets in wrappedTitleSize. The minimum of 1
    // again keeps a very narrow button from being read as unlimited.
    ui::Size title = wrappedTitleSize(width > 0 ? std::max(1.0, width - content.left - content.right) : 0);
    auto image = currentImage();
    ui::Size picture = image ? image->size() : ui::Size{};
    // The image sits beside the title, so widths add up while the taller of the two sets the
    // height.
    return ui::Size{title.width + picture.width + content.left + content.right,
                    std::max(title.height, picture.height) + content.top + content.bottom};
}

ui::Size CustomButton::intrinsicContentSize() const {
    if (!wrapsTitle()) {
        return Subclass::intrinsicContentSize();
    }
    // The value is present because wrapsTitle has just held. Before the button has a width, the
    // title is measured without a limit.
    return *intrinsicContentSizeAtWidth(bounds().width());
}

void CustomButton::boundsDidChange(const ui::Rect& oldBounds) {
    Subclass::boundsDidChange(oldBounds);
    // The width decides where lines break and thus the height. A change of height alone is
    // ignored, so growing to fit the lines does not ask for yet another measurement.
    if (wrapsTitle() && oldBounds.width() != bounds().width()) {
        invalidateIntrinsicContentSize();
    }
}

void CustomButton::layoutSubviews() {
    // The platform's pass must run first, since placeWrappedTitle starts from the frames it sets.
    Subclass::layoutSubviews();
    layer()->setBorderWidth(currentTheme_->buttonBorderWidth());
    layer()->setCornerRadius(currentTheme_->buttonCornerRadius());
    if (wrapsTitle()) {
        placeWrappedTitle();
    }
}

// The platform's pass measures the title with the label's last width; a wrapped one is measured at the room there is
// and is as wide as its longest line, so the title and the image move by the difference on their aligned side. Lines
// of a title that wraps align as the content does; a single line draws as an unwrapped one would.
void CustomButton::placeWrappedTitle() {
    using H = ui::ControlContentHorizontalAlignment;
    using V = ui::ControlContentVerticalAlignment;
    ui::Rect area = bounds().inset(contentEdgeInsets());
    ui::Rect placed = titleLabel()->frame();
    ui::Size title = wrappedTitleSize(area.width());
    H alignment = contentHorizontalAlignment();
    bool rtl = traitCollection().layoutDirection == ui::LayoutDirection::rightToLeft;
    // Leading and trailing become left or right by the reading direction, so the steps below deal
    // only with real sides, centre and fill.
    if (alignment == H::leading) {
        alignment = rtl ? H::right : H::left;
    } else if (alignment == H::trailing) {
        alignment = rtl ? H::left : H::right;
    }
    if (alignment == H::fill) {
        // Fill keeps the platform's width, which leaves nothing spare and so no shift.
        title.width = placed.width();
    }
    // With a placed width of 120 and a title of 90, 30 are spare: centre shifts by 15, right by
    // 30, left by 0. The difference may be negative: 90 against 120 shifts a right-aligned title
    // by -30, so its right edge stays put.
    double spare = placed.width() - title.width;
    double shift = alignment == H::center ? spare / 2 : alignment == H::right ? spare : 0;
    // The measured title keeps the middle of the platform's frame unless the alignment names an
    // edge. A frame from 10 to 30 with a title 40 high gives 0 here, 10 for top and -10 for
    // bottom.
    double y = placed.midY() - title.height / 2;
    switch (contentVerticalAlignment()) {
    case V::top:
        y = placed.minY();
        break;
    case V::bottom:
        y = placed.maxY() - title.height;
        break;
    case V::fill:
        y = placed.minY();
        title.height = placed.height();
        break;
    case V::center:
        break;
    }
    // Half a line of tolerance absorbs rounding: with lines of 20 the limit is 30, so 20 is one
    // line and 40 is several.
    bool severalLines = title.height > titleLabel()->font().lineHeight() * 1.5;
    titleLabel()->setTextAlignment(!severalLines            ? ui::TextAlignment::natural
                                   : alignment == H::center ? ui::TextAlignment::center
                                   : alignment == H::right  ? ui::TextAlignment::right
                                                            : ui::TextAlignment::left);
    titleLabel()->setFrame({placed.minX() + shift, y, title.width, title.height});
    ui::Rect image = imageView()->frame();
    // The same sideways shift keeps the gap between image and title; the image's height and
    // vertical place are untouched.
    imageView()->setFrame({image.minX() + shift, image.minY(), image.width(), image.height()});
}

void CustomButton::tintColorDidChange() {
    Subclass::tintColorDidChange();
    // No loop arises: applyStyle tints the image view and leaves the button's own tint alone.
    applyStyle();
}

void CustomButton::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    // The title font is derived from the traits, so a new text size takes effect here.
    applyStyle();
}

} // namespace brivant
