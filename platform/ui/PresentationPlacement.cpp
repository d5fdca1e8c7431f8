#include "ui/PresentationPlacement.h"

#include "ui/BezierPath.h"
#include "ui/ViewController.h"

#include <algorithm>

namespace ui {

namespace {

// Sheets keep clear of a status bar even where the window has no inset for one.
constexpr double statusBarHeight = 20;
// How far below the top of the pushed-back presenter a phone's sheet begins.
constexpr double sheetDrop = 10;
// The margin a pushed-back presenter leaves either side, and a tablet's card at least keeps from the screen's edges.
constexpr double presenterInset = 16;
constexpr double cardMargin = 20;

PresentationPlacement compactSheet(const Rect& bounds, const EdgeInsets& safe) {
    PresentationPlacement placement;
    const double top = std::max(safe.top, statusBarHeight);
    const double cardTop = std::min(bounds.height(), top + sheetDrop);
    placement.frame = Rect(bounds.minX(), bounds.minY() + cardTop, bounds.width(), bounds.height() - cardTop);
    placement.cornerRadius = sheetCornerRadius;
    placement.roundedCorners = RectCorner::topLeft | RectCorner::topRight;
    placement.dims = true;
    // Shrunk about its centre to leave the margins, then moved up or down so that its top edge meets the status bar.
    const double scale =
        bounds.width() > 2 * presenterInset ? (bounds.width() - 2 * presenterInset) / bounds.width() : 1;
    const double shrunkTop = bounds.height() * (1 - scale) / 2;
    placement.presenterTransform = AffineTransform{scale, 0, 0, scale, 0, top - shrunkTop};
    return placement;
}

PresentationPlacement regularSheet(ModalPresentationStyle style, const Rect& bounds, const EdgeInsets& safe,
                                   Size preferred) {
    PresentationPlacement placement;
    const double top = std::max(safe.top, statusBarHeight) + cardMargin;
    const double bottom = safe.bottom + cardMargin;
    Size size = style == ModalPresentationStyle::formSheet
                    ? (preferred.width > 0 && preferred.height > 0 ? preferred : formSheetSize)
                    : Size{readableWidth, bounds.height() - top - bottom};
    size.width = std::clamp(size.width, 0.0, std::max(0.0, bounds.width() - 2 * cardMargin));
    size.height = std::clamp(size.height, 0.0, std::max(0.0, bounds.height() - top - bottom));
    // Centred on the screen, and below the status bar however tall.
    const double y = std::max(bounds.minY() + top, bounds.midY() - size.height / 2);
    placement.frame = Rect(bounds.midX() - size.width / 2, y, size.width, size.height);
    placement.cornerRadius = sheetCornerRadius;
    placement.roundedCorners = RectCorner::allCorners;
    placement.dims = true;
    return placement;
}

} // namespace

PresentationPlacement presentationPlacement(ModalPresentationStyle style, const TraitCollection& traits,
                                            const Rect& bounds, const EdgeInsets& safe, Size preferred) {
    if (style == ModalPresentationStyle::automatic) {
        style = ModalPresentationStyle::pageSheet;
    }
    PresentationPlacement placement;
    placement.frame = bounds;
    if (style == ModalPresentationStyle::popover) {
        if (preferred != Size{}) {
            placement.frame = Rect(bounds.origin, preferred);
        }
        return placement;
    }
    const bool sheet = style == ModalPresentationStyle::pageSheet || style == ModalPresentationStyle::formSheet;
    // A sheet fills a screen too short for a card.
    if (!sheet || traits.verticalSizeClass == UserInterfaceSizeClass::compact) {
        return placement;
    }
    return traits.horizontalSizeClass == UserInterfaceSizeClass::regular ? regularSheet(style, bounds, safe, preferred)
                                                                         : compactSheet(bounds, safe);
}

} // namespace ui
