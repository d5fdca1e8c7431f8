#pragma once

#include "ui/Toolbar.h"

#include <memory>

namespace pollaris {

// The keyboard bar of the answer inputs: a Done item at the right that resigns the input, on the Pollaris
// background colour. The input is held weakly.
std::shared_ptr<ui::Toolbar> PLQKeyboardDoneBar(const std::shared_ptr<ui::View>& input);

} // namespace pollaris
