/*
 * Independent helpers for views: one makes a back item, a pair finds the first responder through a
 * shared action, and one redraws an image turned or mirrored. The action's name and its handler
 * are tied together on the first request for the name.
 */
#include "Pollaris/Common/Views/PLQCategories.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Array.h"
#include "ui/Application.h"
#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/SharedResponderActions.h"

#include <numbers>
#include <vector>

namespace pollaris {

std::shared_ptr<ui::BarButtonItem> plq_backBarButtonItem(const std::shared_ptr<void>& target, ui::Action action) {
    // The direction is read once, so an item already made keeps its chevron.
    bool rightToLeft = ui::Application::shared()->userInterfaceLayoutDirection() == ui::LayoutDirection::rightToLeft;
    auto image = ui::Image::systemNamed(rightToLeft ? "chevron.right" : "chevron.left");
    auto item = ui::BarButtonItem::withImage(image, ui::BarButtonItem::Style::done, std::move(action), target);
    item->setLandscapeImagePhone(image);
    item->setAccessibilityLabel(PLQLocalizedString("AX_BUTTON_BACK"));
    return item;
}

void plq_updateCurrentFirstResponder(ui::Responder& responder, const fnd::Id& sender) {
    auto found = std::dynamic_pointer_cast<fnd::Array>(sender);
    auto object = std::dynamic_pointer_cast<fnd::Object>(responder.sharedResponder());
    // Adds nothing when the sender is not an array or the responder is not an object.
    if (found && object) {
        found->addObject(object);
    }
}

const std::string& plq_updateCurrentFirstResponderAction() {
    // The static initialiser registers the handler exactly once, on the first call. Take the name
    // from here rather than writing it out, or the action may not be registered yet.
    static const std::string name = [] {
        std::string action = "plq_updateCurrentFirstResponder:";
        ui::setSharedResponderAction(action, plq_updateCurrentFirstResponder);
        return action;
    }();
    return name;
}

namespace {

// The turn or mirror acts on a point first, then the translation moves it back: in a 100 by 50
// image, case 1 takes (10, 20) to (-10, -20) and on to (90, 30).
ui::AffineTransform orientationTransform(int orientation, double w, double h) {
    using T = ui::AffineTransform;
    constexpr double pi = std::numbers::pi;
    switch (orientation) {
    case 1:
        return T::makeTranslation(w, h).rotated(pi);
    case 2:
        return T::makeTranslation(0, w).rotated(3 * pi / 2);
    case 3:
        return T::makeTranslation(h, 0).rotated(pi / 2);
    case 4:
        return T::makeTranslation(w, 0).scaledBy(-1, 1);
    case 5:
        return T::makeTranslation(0, h).scaledBy(1, -1);
    case 6:
        return T::makeTranslation(h, w).scaledBy(-1, 1).rotated(3 * pi / 2);
    case 7:
        // Swaps x and y, so (10, 20) becomes (20, 10) and no translation is needed.
        return T::identity().scaledBy(-1, 1).rotated(pi / 2);
    default:
        return T::identity();
    }
}

} // namespace

std::shared_ptr<ui::Image> plq_flippedImage(const std::shared_ptr<ui::Image>& image, int orientation) {
    if (!image) {
        return nullptr;
    }
    // Each frame goes through this function again, and the total duration is kept so the timing
    // stays the same.
    if (!image->images().empty()) {
        std::vector<std::shared_ptr<ui::Image>> frames;
        for (const auto& frame : image->images()) {
            frames.push_back(plq_flippedImage(frame, orientation));
        }
        return ui::Image::animated(std::move(frames), image->duration());
    }
    ui::Size size = image->size();
    ui::GraphicsImageRenderer renderer(size, {.scale = 1, .opaque = false});
    return renderer.image([&](ui::GraphicsContext& context) {
        // The transform affects only later drawing, so it must come before drawImage.
        context.concatenate(orientationTransform(orientation, size.width, size.height));
        context.drawImage(*image, {0, 0, size.width, size.height});
    });
}

} // namespace pollaris
