#pragma once

#include "foundation/Object.h"
#include "ui/Responder.h"

#include <functional>
#include <string>

namespace ui {

// An action every responder performs (an operation added to all of them), given the responder that performs it;
// a responder's own handler for the name comes first. An empty handler removes it. Main thread only.
using SharedResponderAction = std::function<void(Responder& responder, const fnd::Id& sender)>;
void setSharedResponderAction(const std::string& action, SharedResponderAction handler);

} // namespace ui
