/*
 * Paints tinted buttons whose fill, title colours and font follow the control state and a choice
 * between a filled and a text look. The state and colour setters end in updateBackgroundColor,
 * which picks fill and font from the stored colours and flags. When the tint, the base title
 * colour or the look changes, tintColorDidChange runs first: it sets the title colour of each
 * state and derives the two enabled fills from the tint. The continue button adds a fixed height
 * and a wider hit area, the round one a square size with its own radius and font.
 */
#include "Pollaris/Common/Views/PLQBorderedButton.h"

#include "Configuration/Theme.h"
#include "dispatch/Queue.h"

#include <mutex>

namespace pollaris {

namespace {
// The text style gives only the size: a headline of 17 points with 1 added makes an 18-point bold
// font.
ui::Font borderedButtonBoldFont(ui::TextStyle style, double added) {
    return ui::Font::boldSystemFont(ui::FontDescriptor::preferred(style).pointSize() + added);
}
} // namespace

// --- Bordered button

PLQBorderedButton::PLQBorderedButton(const ui::Rect& frame, ui::ButtonType type)
    : Subclass(frame, type),
      titleColor_(*this, titleColorProperty, ui::Color::white(), [this](const ui::Color&) { tintColorDidChange(); }) {
    // Runs once per process, when the first button is constructed, be it a plain, continue or
    // round one.
    static std::once_flag classDefault;
    std::call_once(classDefault, [] {
        // The app may have set its own before the first button was made.
        if (!ui::AppearanceDefaults::has(PLQBorderedButton::staticClass(), titleColorProperty)) {
            ui::AppearanceDefaults::set(PLQBorderedButton::staticClass(), titleColorProperty, ui::Color::white());
        }
    });
}

void PLQBorderedButton::init_PLQTextButton() {
    PLQTextButton::init_PLQTextButton();
    setLayerAndFadeDelay();
    setEnabled(true);
    setDefaultTintColors();
}

void PLQBorderedButton::setLayerAndFadeDelay() {
    layer()->setCornerRadius(brivant::Theme::current()->buttonCornerRadius());
    fadeDelay_ = 0;
}

// Stores the two colours without painting; they show at the next updateBackgroundColor. Alpha is
// forced to 1, so a translucent tint still gives an opaque normal fill. The disabled colour is
// left as it was.
void PLQBorderedButton::setDefaultTintColors() {
    normalTintColor_ = tintColor().withAlphaComponent(1.0);
    normalHighlightOrSelectTintColor_ = normalTintColor_.withAlphaComponent(0.7);
}

void PLQBorderedButton::tintColorDidChange() {
    PLQTextButton::tintColorDidChange();
    using S = ui::ControlState;
    if (appearsAsTextButton_) {
        setTitleColor(normalTintColor_, S::normal);
        setTitleColor(normalHighlightOrSelectTintColor_, S::highlighted);
        setTitleColor(normalHighlightOrSelectTintColor_, S::selected);
        setTitleColor(disableTintColor_, S::disabled);
    } else {
        setLayerAndFadeDelay();
        // The four title colours come from this one base: highlighted and selected at 0.7 alpha,
        // disabled at 0.3.
        ui::Color color = titleColor();
        setTitleColor(color, S::normal);
        setTitleColor(color.withAlphaComponent(0.7), S::highlighted);
        setTitleColor(color.withAlphaComponent(0.7), S::selected);
        setTitleColor(color.withAlphaComponent(0.3), S::disabled);
    }
    setDefaultTintColors();
    updateBackgroundColor();
}

// The tint is set first because a tintColorDidChange it causes would derive the fills anew;
// assigning them afterwards lets the given colour win, with its own alpha.
void PLQBorderedButton::setNormalTintColor(const ui::Color& color) {
    setTintColor(color);
    normalTintColor_ = color;
    normalHighlightOrSelectTintColor_ = color.withAlphaComponent(0.7);
    disableTintColor_ = color.withAlphaComponent(0.3);
    updateBackgroundColor();
}

void PLQBorderedButton::setNormalHighlightOrSelectTintColor(const ui::Color& color) {
    normalHighlightOrSelectTintColor_ = color;
    updateBackgroundColor();
}

void PLQBorderedButton::setDisableTintColor(std::optional<ui::Color> color) {
    disableTintColor_ = std::move(color);
    updateBackgroundColor();
}

// Sets the base colour, not that of one state. In the text look the titles use the tint colours,
// so the base shows only after resetAppearanceAsBorderedButton.
void PLQBorderedButton::setTitleColor(const ui::Color& color) {
    titleColor_.set(color);
    tintColorDidChange();
}

void PLQBorderedButton::setHighlighted(bool highlighted) {
    // The base class stores the state first, since updateBackgroundColor reads it back through
    // isHighlighted().
    PLQTextButton::setHighlighted(highlighted);
    updateBackgroundColor();
}

void PLQBorderedButton::setSelected(bool selected) {
    PLQTextButton::setSelected(selected);
    updateBackgroundColor();
}

void PLQBorderedButton::setEnabled(bool enabled) {
    PLQTextButton::setEnabled(enabled);
    updateBackgroundColor();
}

// The border always matches the fill, and no colour at all clears both.
void PLQBorderedButton::fill(const std::optional<ui::Color>& color) {
    setBackgroundColor(color);
    layer()->setBorderColor(color.value_or(ui::Color::clear()));
}

void PLQBorderedButton::fadeHighlightOrSelectColor() {
    // Tests the state again because a delayed call may arrive after the button was pressed,
    // selected or disabled.
    if (isEnabled() && !isHighlighted() && !isSelected()) {
        fill(normalTintColor_);
    }
}

void PLQBorderedButton::updateBackgroundColor() {
    if (appearsAsTextButton_) {
        fill(ui::Color::clear());
        // The qualified call skips the virtual defaultFont(), which would give the bordered look's
        // font.
        titleLabel()->setFont(useBoldFont_ ? defaultBoldTextFont() : PLQTextButton::defaultFont());
        return;
    }
    // Enabled is tested along with the other states, so a disabled button that is still selected
    // gets the disabled fill.
    if (isEnabled() && (isHighlighted() || isSelected())) {
        fill(normalHighlightOrSelectTintColor_);
    } else if (isEnabled()) {
        // With a delay of 0.2 the previous fill stays for 0.2 seconds before the normal one
        // returns; with 0 it changes at once.
        if (fadeDelay_ > 0) {
            // Never cancelled: a fade that comes during a new highlight finds the button highlighted and does nothing.
            std::weak_ptr<ui::View> weak = weak_from_this();
            // The weak pointer keeps a pending fade from extending the button's life; if the
            // button is gone, the block does nothing.
            dispatch::Queue::main().asyncAfter(dispatch::Seconds(fadeDelay_), [weak] {
                if (auto self = std::static_pointer_cast<PLQBorderedButton>(weak.lock())) {
                    self->fadeHighlightOrSelectColor();
                }
            });
        } else {
            fadeHighlightOrSelectColor();
        }
    } else {
        fill(disableTintColor_);
    }
    titleLabel()->setFont(defaultFont());
}

void PLQBorderedButton::setAppearanceAsTextButton() {
    appearsAsTextButton_ = true;
    useBoldFont_ = false;
    tintColorDidChange();
}

void PLQBorderedButton::setAppearanceAsBoldTextButton() {
    appearsAsTextButton_ = true;
    useBoldFont_ = true;
    tintColorDidChange();
}

void PLQBorderedButton::resetAppearanceAsBorderedButton() {
    // The flags are cleared before tintColorDidChange, which reads them to choose the title
    // colours and the fill.
    appearsAsTextButton_ = false;
    useBoldFont_ = false;
    setDefaultTintColors();
    tintColorDidChange();
}

ui::Font PLQBorderedButton::defaultFont() const {
    return borderedButtonBoldFont(ui::TextStyle::headline, 1);
}

ui::Font PLQBorderedButton::defaultBoldTextFont() const {
    return borderedButtonBoldFont(ui::TextStyle::caption1, 4);
}

// --- Continue button

std::shared_ptr<PLQContinueButton> PLQContinueButton::create(std::optional<std::string> title, bool isDoneButton) {
    auto button = make<PLQContinueButton>();
    button->setTitle(std::move(title), ui::ControlState::normal);
    button->isDoneButton_ = isDoneButton;
    button->setContentEdgeInsets({0, 6, 0, 6});
    button->heightConstraint_ = button->heightAnchor().constraintEqualToConstant(50);
    ui::LayoutConstraint::activate({button->heightConstraint_});
    return button;
}

bool PLQContinueButton::pointInside(ui::Point point) const {
    // A negative inset grows the rectangle: a button 100 by 50 is hit from -10 to 110 across and
    // from -10 to 60 down.
    return PLQBorderedButton::pointInside(point) || bounds().insetBy(-10, -10).contains(point);
}

// --- Round tapping button

void PLQRoundTappingButton::init_PLQTextButton() {
    // The base goes first, as its setLayerAndFadeDelay sets the fade delay to 0.
    PLQBorderedButton::init_PLQTextButton();
    setFadeDelay(0.2);
    diameter_ = 104;
    updateDimensionConstraints();
}

void PLQRoundTappingButton::setDiameter(double diameter) {
    diameter_ = diameter;
    layer()->setCornerRadius(diameter * 0.5);
    updateDimensionConstraints();
}

void PLQRoundTappingButton::updateDimensionConstraints() {
    // The old pair is released before the new one is activated, because widths fixed at both 104
    // and 80 would conflict. On the first call both pointers are null and the list stays empty.
    std::vector<ui::LayoutConstraintPtr> old;
    for (const auto& constraint : {widthConstraint_, heightConstraint_}) {
        if (constraint && constraint->isActive()) {
            old.push_back(constraint);
        }
    }
    ui::LayoutConstraint::deactivate(old);
    widthConstraint_ = widthAnchor().constraintEqualToConstant(diameter_);
    heightConstraint_ = heightAnchor().constraintEqualToConstant(diameter_);
    ui::LayoutConstraint::activate({widthConstraint_, heightConstraint_});
}

void PLQRoundTappingButton::tintColorDidChange() {
    PLQBorderedButton::tintColorDidChange();
    // In the bordered look the base has just put the theme's radius back, so the circle's is set
    // after it: 52 for a diameter of 104.
    layer()->setCornerRadius(diameter_ * 0.5);
}

ui::Font PLQRoundTappingButton::defaultFont() const {
    return ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::headline).pointSize() + 3);
}

} // namespace pollaris
