/*
 * Turns the keyboard's will-show and will-hide notifications into a single stream of heights. Each
 * kind is mapped to numbers on its own, and the two streams are merged at the end.
 */
#include "Components/KeyboardPublisher.h"

#include "ui/Geometry.h"
#include "ui/KeyboardNotifications.h"

#include <optional>

namespace brivant {

rx::AnyPublisher<double, rx::Never> buildKeyboardPublisher(fnd::NotificationCenter& center,
                                                           std::function<double(double)> heightMapping) {
    // compactMap drops a notification without an end frame, so a subscriber keeps its last height
    // instead of taking a 0 that would mean hidden.
    auto shown = center.publisher(ui::KeyboardNotifications::willShow)
                     .compactMap([heightMapping](const fnd::Notification& notification) -> std::optional<double> {
                         const auto* frame =
                             notification.userInfoValue<ui::Rect>(ui::KeyboardNotifications::frameEndUserInfoKey);
                         if (frame == nullptr) {
                             return std::nullopt;
                         }
                         return heightMapping(frame->height());
                     });
    auto hidden =
        center.publisher(ui::KeyboardNotifications::willHide).map([](const fnd::Notification&) { return 0.0; });
    return shown.merge(hidden);
}

} // namespace brivant
