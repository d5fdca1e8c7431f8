/*
 * Sets up a video row's play button, its accessibility label and the background image, without
 * calling the base configure.
 */
#include "Components/BVVideoTableViewCell.h"

#include "Components/ImageHelpers.h"

namespace brivant {

void BVVideoTableViewCell::configure() {
    button()->setImage(largeTitleSymbol("play.fill"), ui::ControlState::normal);
    button()->setAccessibilityLabel("Play");
    backgroundImageView()->setImage(backgroundImage());
}

} // namespace brivant
