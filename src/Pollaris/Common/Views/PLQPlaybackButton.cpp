/*
 * Stacks an icon over a caption in one button and repaints both when its state or colours change.
 * create() derives the two colours from the tint, then adds the image view, then the label, whose
 * position depends on the image view. Highlight, enabled and tint changes all end in showColor(),
 * while text and image are stored in the button and copied on to the subviews. The segmented
 * control at the end compares its selection before and after a tap to decide whether to send an
 * event itself.
 */
#include "Pollaris/Common/Views/PLQPlaybackButton.h"

#include "ui/LayoutConstraint.h"

namespace pollaris {

std::shared_ptr<PLQPlaybackButton> PLQPlaybackButton::create(std::optional<std::string> text,
                                                             std::shared_ptr<ui::Image> image) {
    auto button = std::make_shared<PLQPlaybackButton>(ui::ButtonType::custom);
    button->text_ = std::move(text);
    button->image_ = std::move(image);
    button->setColors();
    button->setupImageView();
    button->setupTextLabel();
    return button;
}

void PLQPlaybackButton::setColors() {
    // The highlight colour is the full tint, and the normal one is the same tint at 0.4 alpha.
    highlightTintColor_ = tintColor();
    normalTintColor_ = tintColor().withAlphaComponent(0.4);
}

void PLQPlaybackButton::setupImageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ui::ImageView>();
        imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    imageView_->setImage(image_);
    addSubview(imageView_);
    ui::LayoutConstraint::activate({imageView_->topAnchor().constraintEqualTo(topAnchor()),
                                    imageView_->widthAnchor().constraintEqualToConstant(60),
                                    imageView_->heightAnchor().constraintEqualToConstant(60),
                                    imageView_->centerXAnchor().constraintEqualTo(centerXAnchor())});
}

ui::Font PLQPlaybackButton::bodyTextFont() const {
    auto descriptor = ui::FontDescriptor::preferred(ui::TextStyle::body);
    return ui::Font::fromDescriptor(descriptor, descriptor.pointSize());
}

void PLQPlaybackButton::setupTextLabel() {
    if (!textLabel_) {
        textLabel_ = ui::Label::create();
        textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    textLabel_->setText(text_);
    textLabel_->setTextAlignment(ui::TextAlignment::center);
    textLabel_->setTextColor(tintColor());
    textLabel_->setFont(bodyTextFont());
    addSubview(textLabel_);
    // The chain from the top through the image, the gap and the label to the bottom fixes the
    // button's height: a caption 20 points high gives 60 + 2 + 20 = 82. It uses imageView_, so
    // setupImageView() has to run first.
    ui::LayoutConstraint::activate({textLabel_->topAnchor().constraintEqualTo(imageView_->bottomAnchor(), 2),
                                    textLabel_->centerXAnchor().constraintEqualTo(centerXAnchor()),
                                    widthAnchor().constraintEqualTo(textLabel_->widthAnchor()),
                                    bottomAnchor().constraintEqualTo(textLabel_->bottomAnchor())});
}

void PLQPlaybackButton::showColor(const ui::Color& color) {
    // A button constructed without create() has no subviews, so each is tested before it is
    // painted.
    if (textLabel_) {
        textLabel_->setTextColor(color);
    }
    if (imageView_) {
        imageView_->setTintColor(color);
    }
}

void PLQPlaybackButton::setTintColor(std::optional<ui::Color> color) {
    Button::setTintColor(color);
    // Reads the resolved tint back, because the argument may be empty.
    showColor(tintColor());
}

void PLQPlaybackButton::setNormalTintColor(const ui::Color& color) {
    normalTintColor_ = color;
    // Applies the unchanged state again, so that the new colour shows at once.
    setHighlighted(isHighlighted());
}

void PLQPlaybackButton::setHighlightTintColor(const ui::Color& color) {
    highlightTintColor_ = color;
    setHighlighted(isHighlighted());
}

void PLQPlaybackButton::setHighlighted(bool highlighted) {
    Button::setHighlighted(highlighted);
    showColor(highlighted ? highlightTintColor_ : normalTintColor_);
}

void PLQPlaybackButton::setEnabled(bool enabled) {
    Button::setEnabled(enabled);
    showColor(enabled ? highlightTintColor_ : normalTintColor_);
}

void PLQPlaybackButton::setText(std::optional<std::string> text) {
    // Kept even when there is no label yet; setupTextLabel() picks it up later.
    text_ = std::move(text);
    if (textLabel_) {
        textLabel_->setText(text_);
    }
}

void PLQPlaybackButton::setImage(std::shared_ptr<ui::Image> image) {
    image_ = std::move(image);
    if (imageView_) {
        imageView_->setImage(image_);
    }
}

void PLQSegmentedControl::handleTap(ui::Point location) {
    // Has to be read before the base handles the tap. With segment 1 selected, a tap on it gives 1
    // before and after, so the event is sent here; a tap that moves the selection to 2 sends
    // nothing from this override.
    int before = selectedSegmentIndex();
    SegmentedControl::handleTap(location);
    if (selectedSegmentIndex() == before) {
        sendActions(ui::ControlEvents::valueChanged);
    }
}

} // namespace pollaris
