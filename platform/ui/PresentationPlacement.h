#pragma once

#include "ui/Geometry.h"
#include "ui/PopoverPresentationController.h"
#include "ui/TraitCollection.h"

#include <optional>

namespace ui {

enum class ModalPresentationStyle;

// A popover's arrow: the way it points (up: the card hangs below what it points at) and its tip, in the window's
// coordinates.
struct PopoverArrow {
    PopoverArrowDirection direction = PopoverArrowDirection::up;
    Point tip;

    bool operator==(const PopoverArrow&) const = default;
};

// Where a presented screen's view goes in its window and what is drawn around it, from the window's traits as the
// platform decides: full screen where the style covers the screen or the height is compact, and for a popover,
// which only regular width shows as one (see popoverPlacement); on compact width a
// sheet is a card from below the top with rounded top corners over the presenter, which is dimmed and pushed back;
// on regular width a sheet is a centred card with rounded corners over the dimmed screen (a form sheet its preferred
// content size, else 540 × 620; a page sheet the readable width).
struct PresentationPlacement {
    Rect frame;
    double cornerRadius = 0;
    unsigned roundedCorners = 0; // RectCorner bits
    bool dims = false;
    // The presenter's transform while it sits pushed back behind the card; none when it stays as it is.
    std::optional<AffineTransform> presenterTransform;
    // A popover shown as a card beside what it points at; none where it has no room beside it and covers it.
    std::optional<PopoverArrow> arrow;

    bool operator==(const PresentationPlacement&) const = default;
};

inline constexpr double sheetCornerRadius = 10;
inline constexpr Size formSheetSize{540, 620};
// The width that lines of text are comfortable to read at, at the default text size.
inline constexpr double readableWidth = 672;
inline constexpr double popoverCornerRadius = 13;
// How far the arrow stands out from the card, and how wide it is where it meets it.
inline constexpr double popoverArrowHeight = 13;
inline constexpr double popoverArrowWidth = 26;
// A popover's content size where its screen prefers none.
inline constexpr Size defaultPopoverSize{320, 480};

// `style` as shown (automatic already resolved is not needed: it is taken as a page sheet); `bounds` and `safe` the
// window's; `preferred` the presented screen's preferred content size (zero when it has none).
PresentationPlacement presentationPlacement(ModalPresentationStyle style, const TraitCollection& traits,
                                            const Rect& bounds, const EdgeInsets& safe, Size preferred);

// A popover on regular width: a card of the preferred size (or the default) beside `anchor` (in the window's
// coordinates), in the first permitted way that it fits in (below, above, right, left), else the way with the most
// room, shrunk to it; over the anchor without an arrow where no way leaves a usable card. It keeps a margin from the
// safe area's edges, and nothing around it is dimmed.
PresentationPlacement popoverPlacement(const Rect& bounds, const EdgeInsets& safe, Size preferred, const Rect& anchor,
                                       PopoverArrowDirection permitted);

} // namespace ui
