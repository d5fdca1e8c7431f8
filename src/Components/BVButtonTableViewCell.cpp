#include "Components/BVButtonTableViewCell.h"

#include "Components/LayoutHelpers.h"

#include <algorithm>

namespace brivant {

namespace {

// Keeps a wrapped title off the button's rounded edges; a one-line title stays centred in 44 points.
constexpr ui::EdgeInsets titleInsets{10, 12, 10, 12};
constexpr double spaceAround = 12;

} // namespace

BVButtonTableViewCell::BVButtonTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : Subclass(style, std::move(reuseIdentifier)), button_(std::make_shared<CustomButton>(ui::ButtonType::custom)) {
    setBackground(*Theme::current());
    // The title is the definition's text: all of it shows, on as many lines as it takes.
    const auto& title = button_->titleLabel();
    title->setNumberOfLines(0);
    title->setLineBreakMode(ui::LineBreakMode::byWordWrapping);
    button_->setContentEdgeInsets(titleInsets);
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
                     ui::DirectionalEdgeInsets{spaceAround, 0, spaceAround, 0});
    auto height = button_->heightAnchor().constraintGreaterThanOrEqualToConstant(44);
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
    button_->setContentEdgeInsets(titleInsets);
    button_->setImageEdgeInsets({});
}

double BVButtonTableViewCell::fittingHeight(double width) {
    pinButtonIfNeeded();
    double height = TableViewCell::fittingHeight(width);
    // The button's sides hang on the cell's margins, which a fit of the content view alone leaves out, so there its
    // title would be measured on one line: its lines are counted here at the width those margins leave.
    ui::EdgeInsets margins = effectiveLayoutMargins();
    if (auto wrapped = button_->intrinsicContentSizeAtWidth(std::max(1.0, width - margins.left - margins.right))) {
        height = std::max(height, wrapped->height + 2 * spaceAround);
    }
    return height;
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
