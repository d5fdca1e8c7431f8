#include "Components/BVButtonTableViewCell.h"

#include "Components/LayoutHelpers.h"

namespace brivant {

BVButtonTableViewCell::BVButtonTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : Subclass(style, std::move(reuseIdentifier)), button_(std::make_shared<CustomButton>(ui::ButtonType::custom)) {
    setBackground(*Theme::current());
}

void BVButtonTableViewCell::pinButtonIfNeeded() {
    if (pinned_) {
        return;
    }
    pinned_ = true;
    auto weakCell =
        std::weak_ptr<BVButtonTableViewCell>(std::static_pointer_cast<BVButtonTableViewCell>(shared_from_this()));
    button_->addAction(ui::Action("buttonTapped",
                                  [weakCell] {
                                      auto cell = weakCell.lock();
                                      auto delegate = cell ? cell->delegate() : nullptr;
                                      if (delegate) {
                                          delegate->buttonCell(*cell, *cell->button());
                                      }
                                  }),
                       ui::ControlEvents::touchUpInside);
    addPinnedSubview(*contentView(), button_, ViewOrder::top(), layoutMarginsGuide(), nullptr,
                     ui::DirectionalEdgeInsets{12, 0, 12, 0});
    auto height = button_->heightAnchor().constraintEqualToConstant(44);
    height->setPriority(ui::LayoutPriority(999));
    height->setActive(true);
}

void BVButtonTableViewCell::layoutSubviews() {
    pinButtonIfNeeded();
    TableViewCell::layoutSubviews();
}

void BVButtonTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    for (auto state : {ui::ControlState::normal, ui::ControlState::highlighted, ui::ControlState::selected,
                       ui::ControlState::disabled}) {
        button_->setImage(nullptr, state);
    }
    button_->setContentEdgeInsets({});
    button_->setImageEdgeInsets({});
}

double BVButtonTableViewCell::fittingHeight(double width) {
    pinButtonIfNeeded();
    return TableViewCell::fittingHeight(width);
}

void BVButtonTableViewCell::setBackground(const Theme& theme) {
    setBackgroundColor(theme.primaryBackgroundColor());
    contentView()->setBackgroundColor(theme.primaryBackgroundColor());
}

void BVButtonTableViewCell::configureButton(const std::optional<std::string>& label, ButtonStyle style,
                                            const std::shared_ptr<ui::Image>& image, std::shared_ptr<Theme> theme) {
    if (!theme) {
        theme = Theme::current();
    }
    setBackground(*theme);
    button_->configureWithStyle(style, theme);
    button_->setTitle(label, ui::ControlState::normal);
    if (image) {
        button_->configureWithImage(image);
    }
}

} // namespace brivant
