#pragma once

#include "foundation/NotificationCenter.h"
#include "reactive/Publisher.h"

#include <functional>

namespace brivant {

// Keyboard heights as they are about to change: the end frame's height of each will-show notification (through
// `heightMapping`; one without an end frame gives nothing) and 0 for each will-hide (never mapped), in order.
rx::AnyPublisher<double, rx::Never> buildKeyboardPublisher(fnd::NotificationCenter& center,
                                                           std::function<double(double)> heightMapping);

} // namespace brivant
