/*
 * Holds the one shared screen and derives its pixel bounds from points and scale.
 */
#include "ui/Screen.h"

namespace ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

Rect Screen::nativeBounds() const {
    return {0, 0, bounds_.size.width * scale_, bounds_.size.height * scale_};
}

} // namespace ui
