/*
 * Free functions for pixel rounding, text height, constraint upkeep, scroll insets and page
 * direction. They work directly on the views or list passed in and keep no state but the main
 * screen's scale.
 */
#include "Pollaris/Common/Model/PLQViewHelpers.h"

#include "ui/Application.h"
#include "ui/Screen.h"
#include "ui/TextMeasurement.h"

#include <algorithm>
#include <cmath>

namespace pollaris {

double PLQFloorToViewScale(const ui::View& view, double value) {
    // Read on the first call and kept from then on, so a later change of the main screen's scale
    // is not seen.
    static const double mainScreenScale = ui::Screen::main().scale();
    double scale = view.traitCollection().displayScale;
    if (scale == 0) {
        scale = mainScreenScale;
    }
    if (scale == 1) {
        return std::floor(value);
    }
    // Rounds down in pixels, not points: at scale 3, 10.5 becomes 31.5, floors to 31 and gives
    // about 10.33.
    return std::floor(scale * value) / scale;
}

double PLQExpectedLabelHeight(const ui::Label& label) {
    // The label's own font fills in wherever the text's runs name none.
    auto text = label.attributedText();
    // The width comes from the label's bounds, so lay the label out first. Without text the height
    // is 0.
    return text ? ui::measureText(*text, label.bounds().width()).size.height : 0;
}

void PLQEnableAutoLayoutForViews(const std::vector<std::shared_ptr<ui::View>>& views) {
    for (const auto& view : views) {
        // Left on, the view's frame would be turned into constraints that can conflict with those
        // added in code.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
}

void PLQRemoveConstraintsForRemovedViews(std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints,
                                         const std::vector<std::shared_ptr<ui::View>>& removedViews) {
    auto removed = [&](const std::shared_ptr<ui::LayoutItem>& item) {
        // The null test matters because a constraint on a fixed size has no second item. Views
        // match by identity.
        return item && std::ranges::any_of(removedViews, [&](const auto& view) { return view.get() == item.get(); });
    };
    // Only the caller's list shrinks; nothing here deactivates a constraint.
    std::erase_if(constraints, [&](const std::shared_ptr<ui::LayoutConstraint>& constraint) {
        return removed(constraint->firstItem()) || removed(constraint->secondItem());
    });
}

void PLQUpdateScrollViewBottomInset(ui::ScrollView& scrollView, double bottom) {
    ui::EdgeInsets inset = scrollView.contentInset();
    if (std::abs(inset.bottom - bottom) <= 0.01) {
        return;
    }
    ui::Point offset = scrollView.contentOffset();
    inset.bottom = bottom;
    scrollView.setContentInset(inset);
    ui::EdgeInsets indicators = scrollView.verticalScrollIndicatorInsets();
    indicators.bottom = bottom;
    scrollView.setVerticalScrollIndicatorInsets(indicators);
    // Changing the inset can shift the content, so the offset read beforehand is put back last.
    scrollView.setContentOffset(offset);
}

PLQPageNavigationDirection PLQAdjustPageViewControllerNavigationDirectionForRTL(PLQPageNavigationDirection direction) {
    if (ui::Application::shared()->userInterfaceLayoutDirection() != ui::LayoutDirection::rightToLeft) {
        return direction;
    }
    return direction == PLQPageNavigationDirection::forward ? PLQPageNavigationDirection::reverse
                                                            : PLQPageNavigationDirection::forward;
}

} // namespace pollaris
