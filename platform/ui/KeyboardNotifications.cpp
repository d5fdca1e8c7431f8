/*
 * Packs the two frames and the animation details of a keyboard move into the user info that
 * observers unpack.
 */
#include "ui/KeyboardNotifications.h"

#include "foundation/NotificationCenter.h"

namespace ui {

void KeyboardNotifications::post(const std::string& name, const Rect& beginFrame, const Rect& endFrame,
                                 double duration) {
    // Each value keeps the type the header names for its key, so the curve must stay an int.
    fnd::NotificationCenter::defaultCenter()->post(name, nullptr,
                                                   {{frameBeginUserInfoKey, beginFrame},
                                                    {frameEndUserInfoKey, endFrame},
                                                    {animationDurationUserInfoKey, duration},
                                                    {animationCurveUserInfoKey, 7},
                                                    {isLocalUserInfoKey, true}});
}

} // namespace ui
