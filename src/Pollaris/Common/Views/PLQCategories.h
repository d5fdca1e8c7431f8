#pragma once

#include "foundation/Object.h"
#include "ui/Action.h"
#include "ui/BarButtonItem.h"
#include "ui/Image.h"
#include "ui/Responder.h"

#include <memory>
#include <string>

namespace pollaris {

// A back item for custom navigation: a chevron pointing against the application's layout direction, in the done
// style, read out as a back button.
std::shared_ptr<ui::BarButtonItem> plq_backBarButtonItem(const std::shared_ptr<void>& target, ui::Action action);

// Adds the responder to the array given as sender (a view, the responders that are objects). Every responder
// performs the action of this name, so sent without a target it finds the first responder:
//   auto found = fnd::Array::create();
//   ui::sendActionToFirstResponder(plq_updateCurrentFirstResponderAction(), found);
void plq_updateCurrentFirstResponder(ui::Responder& responder, const fnd::Id& sender);
const std::string& plq_updateCurrentFirstResponderAction();

// The image drawn again for an orientation (0 to 7 as the platform numbers them) on a canvas of its own size at
// drawing scale 1; any other value draws it unchanged. Animated images are drawn frame by frame.
std::shared_ptr<ui::Image> plq_flippedImage(const std::shared_ptr<ui::Image>& image, int orientation);

} // namespace pollaris
