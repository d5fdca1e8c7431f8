#include "Components/BVImageTableViewCell.h"

#include "Components/ImageHelpers.h"
#include "Components/LayoutHelpers.h"

namespace brivant {

BVImageTableViewCell::BVImageTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : Subclass(style, std::move(reuseIdentifier)), backgroundImageView_(std::make_shared<ui::ImageView>()),
      button_(ui::Button::create(ui::ButtonType::custom)) {
    backgroundImageView_->setContentMode(ui::ContentMode::scaleAspectFill);
    backgroundImageView_->setClipsToBounds(true);
    addPinnedSubview(*contentView(), backgroundImageView_);
    addPinnedSubview(*contentView(), button_);
}

void BVImageTableViewCell::configure() {
    if (backgroundImage_) {
        backgroundImageView_->setImage(backgroundImage_);
        button_->setImage(nullptr, ui::ControlState::normal);
    } else {
        button_->setImage(largeTitleSymbol("photo"), ui::ControlState::normal);
        backgroundImageView_->setImage(nullptr);
    }
}

void BVImageTableViewCell::setHeightConstraint() {
    const auto& content = contentView();
    replaceHeightConstraint(
        content->heightAnchor().constraintEqualTo(content->widthAnchor(), heightRatio(imageStyle_), 0));
}

void BVImageTableViewCell::replaceHeightConstraint(ui::LayoutConstraintPtr constraint) {
    if (contentViewHeightConstraint_) {
        contentView()->removeConstraint(contentViewHeightConstraint_);
    }
    contentViewHeightConstraint_ = std::move(constraint);
    contentViewHeightConstraint_->setActive(true);
}

} // namespace brivant
