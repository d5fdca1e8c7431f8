#pragma once

#include "ui/Geometry.h"
#include "ui/TraitCollection.h"

#include <optional>

namespace ui {

enum class ModalPresentationStyle;

// Where a presented screen's view goes in its window and what is drawn around it, from the window's traits as the
// platform decides: full screen where the style covers the screen or the height is compact; on compact width a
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

    bool operator==(const PresentationPlacement&) const = default;
};

inline constexpr double sheetCornerRadius = 10;
inline constexpr Size formSheetSize{540, 620};
// The width that lines of text are comfortable to read at, at the default text size.
inline constexpr double readableWidth = 672;

// `style` as shown (automatic already resolved is not needed: it is taken as a page sheet); `bounds` and `safe` the
// window's; `preferred` the presented screen's preferred content size (zero when it has none).
PresentationPlacement presentationPlacement(ModalPresentationStyle style, const TraitCollection& traits,
                                            const Rect& bounds, const EdgeInsets& safe, Size preferred);

} // namespace ui
