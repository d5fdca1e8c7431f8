#pragma once

#include "ui/Geometry.h"

#include <string>

namespace ui {

// The keyboard's notifications, posted on the default centre with no sender. Nothing here shows a keyboard: tests
// post them to play one moving.
struct KeyboardNotifications {
    static constexpr const char* willShow = "KeyboardWillShowNotification";
    static constexpr const char* didShow = "KeyboardDidShowNotification";
    static constexpr const char* willHide = "KeyboardWillHideNotification";
    static constexpr const char* didHide = "KeyboardDidHideNotification";
    static constexpr const char* willChangeFrame = "KeyboardWillChangeFrameNotification";
    static constexpr const char* didChangeFrame = "KeyboardDidChangeFrameNotification";

    // User-info keys: the frames are Rects in screen coordinates, the duration a double in seconds, the curve an
    // int (the animation curve's raw value) and "is local" a bool.
    static constexpr const char* frameBeginUserInfoKey = "KeyboardFrameBeginUserInfoKey";
    static constexpr const char* frameEndUserInfoKey = "KeyboardFrameEndUserInfoKey";
    static constexpr const char* animationDurationUserInfoKey = "KeyboardAnimationDurationUserInfoKey";
    static constexpr const char* animationCurveUserInfoKey = "KeyboardAnimationCurveUserInfoKey";
    static constexpr const char* isLocalUserInfoKey = "KeyboardIsLocalUserInfoKey";

    // Posts one of them with the frames and duration in its user info (curve 7, local).
    static void post(const std::string& name, const Rect& beginFrame, const Rect& endFrame, double duration = 0.25);
};

} // namespace ui
