#pragma once

#include "ui/Geometry.h"

namespace ui {

// The display: a phone's points and scale until tests set others.
class Screen {
public:
    static Screen& main();

    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    Rect nativeBounds() const;

private:
    Screen() = default;

    Rect bounds_{0, 0, 390, 844};
    double scale_ = 3.0;
};

} // namespace ui
