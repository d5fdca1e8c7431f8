#pragma once

#include "ui/Font.h"

namespace pollaris {

// Marks the labels, text fields and text views whose class gives their font: the most-derived class's
// `defaultFont`, applied by their shared set-up once the object is made.
class PLQDefaultFont {
public:
    virtual ~PLQDefaultFont() = default;
    virtual ui::Font defaultFont() const = 0;
};

} // namespace pollaris
