#pragma once

#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace pollaris {

// The value floored to the view's pixel grid (the main screen's scale when the view has none).
double PLQFloorToViewScale(const ui::View& view, double value);

// The height of the label's text in the label's current width, with no limit on its height.
double PLQExpectedLabelHeight(const ui::Label& label);

void PLQEnableAutoLayoutForViews(const std::vector<std::shared_ptr<ui::View>>& views);

// Drops every constraint whose first or second item is one of the removed views.
void PLQRemoveConstraintsForRemovedViews(std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints,
                                         const std::vector<std::shared_ptr<ui::View>>& removedViews);

// Sets the bottom content inset and bottom scroll-indicator inset, keeping the content where it is; nothing when
// the inset is already within 0.01 of the value.
void PLQUpdateScrollViewBottomInset(ui::ScrollView& scrollView, double bottom);

// A page view controller's navigation direction.
enum class PLQPageNavigationDirection { forward, reverse };
// Turned round when the application lays out right to left.
PLQPageNavigationDirection PLQAdjustPageViewControllerNavigationDirectionForRTL(PLQPageNavigationDirection direction);

} // namespace pollaris
