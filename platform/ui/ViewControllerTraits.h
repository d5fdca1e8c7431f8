#pragma once

namespace ui {

class ViewController;

// Tells the screen, then its children, of the traits that differ from the ones each last heard of: a screen
// configured before it is in a window hears of the window's when its view joins one, and hears of a change once
// whether it comes with its view or through its container.
void tellTraitChanges(ViewController& screen);

} // namespace ui
