/*
 * Builds a button from one container view that covers it and holds a label and an image view. Both
 * create functions construct the object and then run init_PLQIconButton, which makes the subviews
 * and ties them together with constraints. The later setters write straight to those subviews, so
 * they work only on a button made through create.
 */
#include "Pollaris/Common/Views/PLQIconButton.h"

#include "ui/LayoutConstraint.h"

namespace pollaris {

std::shared_ptr<PLQIconButton> PLQIconButton::create(const ui::Rect& frame) {
    auto button = std::make_shared<PLQIconButton>(frame);
    button->init_PLQIconButton();
    return button;
}

std::shared_ptr<PLQIconButton> PLQIconButton::create(std::optional<std::string> buttonText,
                                                     std::shared_ptr<ui::Image> buttonIcon) {
    // Text and icon are stored before the init call, which copies them into the label and the
    // image view.
    auto button = std::make_shared<PLQIconButton>(ui::Rect{});
    button->buttonText_ = std::move(buttonText);
    button->buttonIcon_ = std::move(buttonIcon);
    button->init_PLQIconButton();
    return button;
}

PLQIconButton::PLQIconButton(const ui::Rect& frame) : Subclass(frame, ui::ButtonType::custom) {}

void PLQIconButton::init_PLQIconButton() {
    layer()->setCornerRadius(10);
    // The container fills the button with square corners; clipping cuts them to the rounded layer.
    setClipsToBounds(true);

    customView_ = std::make_shared<ui::View>();
    customView_->setBackgroundColor(ui::Color::lightGray());
    // Touches pass through the container and reach the button itself.
    customView_->setUserInteractionEnabled(false);
    customView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(customView_);

    textLabel_ = PLQLabel::create();
    textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    textLabel_->setTextAlignment(ui::TextAlignment::left);
    textLabel_->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    // Zero lifts the line limit, so the text wraps over as many lines as it needs.
    textLabel_->setNumberOfLines(0);
    textLabel_->setText(buttonText_.value_or(""));
    textLabel_->setTextColor(ui::Color::systemBlue());
    textLabel_->setFont(ui::Font::fromDescriptor(
        ui::FontDescriptor::preferred(ui::TextStyle::footnote).withSymbolicTraits({.bold = true}), 0));
    customView_->addSubview(textLabel_);

    imageView_ = std::make_shared<ui::ImageView>();
    imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    imageView_->setImage(buttonIcon_);
    customView_->addSubview(imageView_);

    // The views must already be in one hierarchy when these are activated. In a button 200 wide
    // with an icon 20 wide, the icon spans 165 to 185 and the label 15 to 155. Text and icon are
    // only centred vertically, so they do not set the button's height.
    ui::LayoutConstraint::activate({
        customView_->leadingAnchor().constraintEqualTo(leadingAnchor()),
        customView_->trailingAnchor().constraintEqualTo(trailingAnchor()),
        customView_->topAnchor().constraintEqualTo(topAnchor()),
        customView_->bottomAnchor().constraintEqualTo(bottomAnchor()),
        textLabel_->leadingAnchor().constraintEqualTo(customView_->leadingAnchor(), 15),
        textLabel_->trailingAnchor().constraintEqualTo(imageView_->leadingAnchor(), -10),
        textLabel_->centerYAnchor().constraintEqualTo(customView_->centerYAnchor()),
        imageView_->centerYAnchor().constraintEqualTo(customView_->centerYAnchor()),
        imageView_->trailingAnchor().constraintEqualTo(customView_->trailingAnchor(), -15),
    });
}

// A missing text shows as an empty label, while buttonText() still tells it apart from an empty
// string.
void PLQIconButton::setButtonText(std::optional<std::string> text) {
    buttonText_ = std::move(text);
    textLabel_->setText(buttonText_.value_or(""));
}

void PLQIconButton::setButtonIcon(std::shared_ptr<ui::Image> icon) {
    buttonIcon_ = std::move(icon);
    imageView_->setImage(buttonIcon_);
}

// The colour goes directly to the subviews and is not kept in a field of the button.
void PLQIconButton::updateTextAndImageColor(const ui::Color& color) {
    textLabel_->setTextColor(color);
    imageView_->setTintColor(color);
}

} // namespace pollaris
