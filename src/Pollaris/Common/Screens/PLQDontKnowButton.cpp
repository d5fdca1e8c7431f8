/*
 * Draws a pill-shaped button in one of two looks by throwing away its content view and building a
 * new one. setButtonInactive and setButtonActive both run updateAppearance, which makes an empty
 * content view and a loose label, then placeLabel, which puts the label in and ties the content
 * view to the button, and then add their own colours and constraints. That order matters, since
 * each step uses views made by the one before. A free function lays out the divider and the button
 * in an answer cell.
 */
#include "Pollaris/Common/Screens/PLQDontKnowButton.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "ui/SymbolConfiguration.h"

#include <limits>

namespace pollaris {

std::string PLQDontKnowButton::dontKnowButtonText() const {
    // Only a missing text falls back to the default; an empty string counts as a custom text and
    // is shown as it is.
    return customDontKnowButtonText_.value_or(PLQLocalizedString("SLIDER_I_DONT_KNOW"));
}

// Runs after construction, so the virtual calls below reach the overrides of a subclass made
// through `make`.
void PLQDontKnowButton::init_PLQDontKnowButton() {
    isDontKnowButtonActive_ = false;
    setButtonInactive();
    tintColorDidChange();
}

void PLQDontKnowButton::setCustomDontKnowButtonText(std::optional<std::string> text) {
    customDontKnowButtonText_ = std::move(text);
    // The flag decides, not the look last applied: after setIsDontKnowButtonActive(true) alone, a
    // new text also brings the active look.
    if (isDontKnowButtonActive_) {
        setButtonActive();
    } else {
        setButtonInactive();
    }
}

void PLQDontKnowButton::updateAppearance() {
    layer()->setCornerRadius(10);
    setClipsToBounds(true);
    if (customView_) {
        // Removing the old content view also takes its label, check mark and constraints off the
        // button; otherwise old and new content would lie on top of each other.
        customView_->removeFromSuperview();
    }
    symbolView_.reset();
    customView_ = ui::View::create();
    // Touches must pass through the content to the button, which would otherwise not get the tap.
    customView_->setUserInteractionEnabled(false);
    customView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(customView_);
    textLabel_ = ui::Label::create(dontKnowButtonText());
    textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    textLabel_->setNumberOfLines(0);
}

void PLQDontKnowButton::placeLabel() {
    auto descriptor = ui::FontDescriptor::preferred(ui::TextStyle::footnote);
    textLabel_->setFont(
        ui::Font::fromDescriptor(descriptor.withSymbolicTraits({.bold = true}), descriptor.pointSize()));
    customView_->addSubview(textLabel_);
    // Measured once and fixed as a constant below, so a changed text or font needs a rebuild, not
    // just a new value on the label.
    double fitting =
        textLabel_->sizeThatFits({textLabel_->bounds().size.width, std::numeric_limits<double>::max()}).height;
    ui::LayoutConstraint::activate({
        textLabel_->heightAnchor().constraintEqualToConstant(fitting),
        leadingAnchor().constraintEqualTo(customView_->leadingAnchor()),
        trailingAnchor().constraintEqualTo(customView_->trailingAnchor()),
        topAnchor().constraintEqualTo(customView_->topAnchor()),
        bottomAnchor().constraintEqualTo(customView_->bottomAnchor()),
    });
}

void PLQDontKnowButton::setButtonInactive() {
    isDontKnowButtonActive_ = false;
    showsActiveLook_ = false;
    updateAppearance();
    placeLabel();
    customView_->setBackgroundColor(ui::Color::systemFill());
    textLabel_->setTextColor(ui::Color::secondaryLabel());
    // The label's height plus 8, with the label centred, leaves 4 points above and below. A label
    // 100 wide and 16 high gives a pill of 120 by 24.
    ui::LayoutConstraint::activate({
        textLabel_->centerYAnchor().constraintEqualTo(customView_->centerYAnchor()),
        customView_->trailingAnchor().constraintEqualTo(textLabel_->trailingAnchor(), 10),
        customView_->leadingAnchor().constraintEqualTo(textLabel_->leadingAnchor(), -10),
        customView_->heightAnchor().constraintEqualTo(textLabel_->heightAnchor(), 1, 8),
    });
}

void PLQDontKnowButton::setButtonActive() {
    isDontKnowButtonActive_ = true;
    showsActiveLook_ = true;
    updateAppearance();
    placeLabel();
    textLabel_->setTextColor(ui::Color::systemBackground());
    auto symbol =
        ui::Image::systemNamed("checkmark.circle.fill", ui::SymbolConfiguration::withScale(ui::SymbolScale::small));
    symbolView_ =
        ui::ImageView::create(symbol ? symbol->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate) : nullptr);
    symbolView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Copies the label's colour, so the label has to be coloured first.
    symbolView_->setTintColor(textLabel_->textColor());
    customView_->addSubview(symbolView_);
    // From left to right: 10 points, a check mark as wide as the label is high, 2 points, the
    // label, 10 points. A label 100 wide and 16 high gives 10 + 16 + 2 + 100 + 10 = 138 by 24, the
    // same height as the inactive pill.
    ui::LayoutConstraint::activate({
        symbolView_->trailingAnchor().constraintEqualTo(textLabel_->leadingAnchor(), -2),
        symbolView_->heightAnchor().constraintEqualTo(textLabel_->heightAnchor(), 1, 2),
        symbolView_->widthAnchor().constraintEqualTo(textLabel_->heightAnchor(), 1, 0),
        symbolView_->centerYAnchor().constraintEqualTo(textLabel_->centerYAnchor()),
        customView_->trailingAnchor().constraintEqualTo(textLabel_->trailingAnchor(), 10),
        customView_->topAnchor().constraintEqualTo(textLabel_->topAnchor(), -4),
        customView_->bottomAnchor().constraintEqualTo(textLabel_->bottomAnchor(), 4),
        customView_->leadingAnchor().constraintEqualTo(symbolView_->leadingAnchor(), -10),
    });
    customView_->setBackgroundColor(ui::Color::systemBlue());
}

// Reads the applied look instead of the flag, so the spoken state matches what is drawn.
std::optional<std::string> PLQDontKnowButton::accessibilityLabel() const {
    std::string label =
        PLQLocalizedString(showsActiveLook_ ? "AX_SELECTED" : "AX_UNSELECTED") + " " + dontKnowButtonText();
    if (showsActiveLook_) {
        label += ", " + PLQLocalizedString("AX_BUTTON");
    }
    return label;
}

std::vector<ui::LayoutConstraintPtr> PLQDontKnowAreaConstraints(ui::View& cell, ui::View& divider, ui::View& button,
                                                                const ui::LayoutYAxisAnchor& above,
                                                                double dividerTopSpacing, double buttonTopSpacing) {
    // One device pixel in points: a third of a point at scale 3, half a point at scale 2.
    const double hairline = 1.0 / ui::Screen::main().scale();
    // Nothing else bounds the divider's height: unpulled, the solver may leave it any height, and a cell whose
    // height is free (a question page's) then stretches and pushes the button under the footer.
    auto thin = divider.heightAnchor().constraintEqualToConstant(hairline);
    // The required minimum in the list below keeps the line visible, and this weak equality pulls
    // it down to that minimum without ever conflicting with a stronger constraint.
    thin->setPriority(ui::LayoutPriority::defaultLow);
    return {
        divider.topAnchor().constraintEqualTo(above, dividerTopSpacing),
        divider.leftAnchor().constraintEqualTo(cell.leftAnchor()),
        divider.rightAnchor().constraintEqualTo(cell.rightAnchor()),
        divider.heightAnchor().constraintGreaterThanOrEqualToConstant(hairline),
        thin,
        button.topAnchor().constraintEqualTo(divider.bottomAnchor(), buttonTopSpacing),
        button.centerXAnchor().constraintEqualTo(cell.centerXAnchor()),
    };
}

} // namespace pollaris
