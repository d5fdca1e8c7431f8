/*
 * Places a child screen between equal side margins, together with a see-through navigation bar.
 * viewDidLoad() builds the views once and ties the child to the root's layout margins guide.
 * viewWillLayoutSubviews() then works out those margins again from the current width before each
 * layout, and through the guide this resizes the child.
 */
#include "Shell/MarginContainerViewController.h"

#include "Components/ViewControllerHelpers.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/LayoutConstraint.h"
#include "ui/LayoutGuide.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace brivant {

namespace {

// Stands in for no image at all: set as a bar's background and shadow it leaves the bar invisible.
std::shared_ptr<ui::Image> marginContainerClearImage() {
    static const std::uint8_t clear[4] = {0, 0, 0, 0};
    return ui::Image::create(*ui::Bitmap::fromRGBA(1, 1, clear, sizeof clear));
}

} // namespace

MarginContainerViewControllerBase::MarginContainerViewControllerBase(
    std::shared_ptr<ui::ViewController> childViewController, double maximumWidth, std::shared_ptr<Theme> theme)
    : navigationBar_(std::make_shared<ui::NavigationBar>()), child_(std::move(childViewController)),
      maximumWidth_(maximumWidth), theme_(std::move(theme)) {}

void MarginContainerViewControllerBase::viewDidLoad() {
    Subclass::viewDidLoad();
    const auto& root = view();
    root->setBackgroundColor(theme_->marginBackgroundColor());
    setPreferredContentSize(ui::Size{maximumWidth_, std::numeric_limits<double>::max()});

    // Otherwise the bar's autoresizing mask would become constraints of its own and compete with
    // the anchors activated below.
    navigationBar_->setTranslatesAutoresizingMaskIntoConstraints(false);
    navigationBar_->setBackgroundImage(marginContainerClearImage());
    navigationBar_->setShadowImage(marginContainerClearImage());
    navigationBar_->setTranslucent(true);
    root->addSubview(navigationBar_);
    ui::LayoutConstraint::activate({
        navigationBar_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        navigationBar_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        navigationBar_->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->topAnchor()),
    });
    navigationBar_->pushItem(navigationItem(), false);

    addCovering(*this, child_, ViewOrder::top(), root->layoutMarginsGuide(), nullptr, {});
}

void MarginContainerViewControllerBase::viewWillLayoutSubviews() {
    Subclass::viewWillLayoutSubviews();
    const auto& root = view();
    // Half of the spare width goes to each side: a root 1000 wide with a maximum of 600 gets
    // margins of 200. At 400 wide the result would be -100, which is raised to 0, so the child
    // takes the full width.
    double side = std::max(0.0, (root->frame().width() - maximumWidth_) * 0.5);
    // Starting from the current margins leaves the top and bottom values as they were.
    auto margins = root->directionalLayoutMargins();
    margins.leading = side;
    margins.trailing = side;
    root->setDirectionalLayoutMargins(margins);
    root->layoutMarginsDidChange();
}

} // namespace brivant
