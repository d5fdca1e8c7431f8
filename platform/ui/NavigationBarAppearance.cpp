/*
 * Presets that overwrite the background and the shadow colour in place and leave the title
 * attributes as they were.
 */
#include "ui/NavigationBarAppearance.h"

namespace ui {

void NavigationBarAppearance::configureWithDefaultBackground() {
    background_ = Background::default_;
    backgroundColor_.reset();
    backgroundImage_.reset();
    // A shadow image set earlier stays, here and in the opaque preset; the transparent one drops
    // it.
    shadowColor_ = Color::separator();
}

void NavigationBarAppearance::configureWithOpaqueBackground() {
    background_ = Background::opaque;
    backgroundColor_ = Color::systemBackground();
    backgroundImage_.reset();
    shadowColor_ = Color::separator();
}

void NavigationBarAppearance::configureWithTransparentBackground() {
    background_ = Background::transparent;
    backgroundColor_.reset();
    backgroundImage_.reset();
    shadowColor_.reset();
    shadowImage_.reset();
}

} // namespace ui
