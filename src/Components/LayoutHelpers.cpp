/*
 * Inserts a subview at a chosen depth and ties its four edges with constraints, leading and
 * trailing to one layout item, top and bottom to another.
 */
#include "Components/LayoutHelpers.h"

#include "ui/LayoutConstraint.h"

namespace brivant {

void addPinnedSubview(ui::View& view, const std::shared_ptr<ui::View>& subview, const ViewOrder& order,
                      const std::shared_ptr<ui::LayoutGuide>& horizontalLayoutGuide,
                      const std::shared_ptr<ui::LayoutGuide>& verticalLayoutGuide,
                      const ui::DirectionalEdgeInsets& insets) {
    // Otherwise the platform would derive constraints from the subview's frame, and those could
    // conflict with the four below.
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Insertion comes before the constraints because activating them needs both views in one
    // hierarchy.
    if (const auto* above = std::get_if<ViewOrder::Above>(&order.value)) {
        view.insertSubviewAbove(subview, above->view);
    } else if (const auto* below = std::get_if<ViewOrder::Below>(&order.value)) {
        view.insertSubviewBelow(subview, below->view);
    } else {
        view.addSubview(subview);
    }
    const ui::LayoutItem& horizontal =
        horizontalLayoutGuide ? static_cast<const ui::LayoutItem&>(*horizontalLayoutGuide) : view;
    const ui::LayoutItem& vertical =
        verticalLayoutGuide ? static_cast<const ui::LayoutItem&>(*verticalLayoutGuide) : view;
    // Trailing and bottom insets are negated because the constants are offsets towards the far
    // edge: an inset of 16 ends the subview 16 points before it.
    ui::LayoutConstraint::activate({
        subview->leadingAnchor().constraintEqualTo(horizontal.leadingAnchor(), insets.leading),
        subview->trailingAnchor().constraintEqualTo(horizontal.trailingAnchor(), -insets.trailing),
        subview->topAnchor().constraintEqualTo(vertical.topAnchor(), insets.top),
        subview->bottomAnchor().constraintEqualTo(vertical.bottomAnchor(), -insets.bottom),
    });
}

} // namespace brivant
