#pragma once

#include "ui/PresentationPlacement.h"
#include "ui/View.h"

#include <functional>
#include <optional>

namespace ui {

// What lies under a popover's card across the window: the card's shape with its arrow and a soft shadow around
// both, in the card's colour, and a catch for touches beside the card, which dismiss the popover.
class PopoverBackgroundView : public fnd::Subclass<PopoverBackgroundView, View> {
public:
    static void describe(fnd::ClassBuilder<PopoverBackgroundView>& builder) { builder.name("PopoverBackgroundView"); }
    // `card` in the window's coordinates, as is the arrow's tip; `touchedBeside` runs on a tap that misses the card.
    PopoverBackgroundView(const Rect& bounds, const Rect& card, std::optional<PopoverArrow> arrow, Color fill,
                          std::function<void()> touchedBeside);

    const Rect& card() const { return card_; }
    const std::optional<PopoverArrow>& arrow() const { return arrow_; }

    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    Rect card_;
    std::optional<PopoverArrow> arrow_;
    Color fill_;
};

} // namespace ui
