/*
 * Holds the read side of a touch: its location in a chosen view and the recognisers still alive,
 * plus the filters by which an event picks out the touches of one view or one recogniser.
 * Locations stay in window coordinates and are converted at each call, so they follow a view that
 * moves during the touch.
 */
#include "ui/Touch.h"

#include "ui/Event.h"
#include "ui/GestureRecognizer.h"
#include "ui/View.h"

#include <algorithm>

namespace ui {

// Both locations start equal, so a new touch shows no movement. The hit view and recognisers are
// filled in later by TouchDelivery.
Touch::Touch(std::shared_ptr<View> window, Point locationInWindow, double timestamp, TouchType type, double force,
             double maximumPossibleForce)
    : window_(window), location_(locationInWindow), previousLocation_(locationInWindow), timestamp_(timestamp),
      type_(type), force_(force), maximumPossibleForce_(maximumPossibleForce) {}

namespace {

Point inView(Point point, const std::shared_ptr<View>& window, const std::shared_ptr<View>& view) {
    if (!view || view == window) {
        return point;
    }
    return view->convertFrom(point, window);
}

} // namespace

Point Touch::location(const std::shared_ptr<View>& view) const {
    return inView(location_, window(), view);
}

Point Touch::previousLocation(const std::shared_ptr<View>& view) const {
    return inView(previousLocation_, window(), view);
}

std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
    std::vector<std::shared_ptr<GestureRecognizer>> result;
    for (const auto& weak : recognizers_) {
        // Recognisers are held weakly, so those destroyed during the touch drop out here.
        if (auto recognizer = weak.lock()) {
            result.push_back(recognizer);
        }
    }
    return result;
}

TouchSet Event::touches(const View& view) const {
    TouchSet result;
    // Matches the hit view itself; a touch on a subview is not counted for its parent.
    std::ranges::copy_if(touches_, std::back_inserter(result),
                         [&](const TouchPtr& touch) { return touch->view().get() == &view; });
    return result;
}

TouchSet Event::touches(const GestureRecognizer& recognizer) const {
    TouchSet result;
    std::ranges::copy_if(touches_, std::back_inserter(result), [&](const TouchPtr& touch) {
        auto recognizers = touch->gestureRecognizers();
        return std::ranges::any_of(recognizers, [&](const auto& r) { return r.get() == &recognizer; });
    });
    return result;
}

} // namespace ui
