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

// A popover keeps this far from the edges of the safe area, and a card narrower or lower than this is no use.
constexpr double popoverMargin = 10;
constexpr double smallestPopover = 120;

} // namespace

PresentationPlacement popoverPlacement(const Rect& bounds, const EdgeInsets& safe, Size preferred, const Rect& anchor,
                                       PopoverArrowDirection permitted) {
    using enum PopoverArrowDirection;
    const Rect area(bounds.minX() + safe.left + popoverMargin, bounds.minY() + safe.top + popoverMargin,
                    std::max(0.0, bounds.width() - safe.left - safe.right - 2 * popoverMargin),
                    std::max(0.0, bounds.height() - safe.top - safe.bottom - 2 * popoverMargin));
    Size size = preferred.width > 0 && preferred.height > 0 ? preferred : defaultPopoverSize;
    size.width = std::min(size.width, area.width());
    size.height = std::min(size.height, area.height());
    PresentationPlacement placement;
    placement.cornerRadius = popoverCornerRadius;
    placement.roundedCorners = RectCorner::allCorners;

    // The room each way leaves the card along the way it points.
    struct Way {
        PopoverArrowDirection direction;
        double room;
        double needed;
    };
    const Way ways[] = {
        {up, area.maxY() - anchor.maxY() - popoverArrowHeight, size.height},
        {down, anchor.minY() - popoverArrowHeight - area.minY(), size.height},
        {left, area.maxX() - anchor.maxX() - popoverArrowHeight, size.width},
        {right, anchor.minX() - popoverArrowHeight - area.minX(), size.width},
    };
    const Way* chosen = nullptr;
    for (const auto& way : ways) {
        if (!contains(permitted, way.direction) || way.room < std::min(way.needed, smallestPopover)) {
            continue;
        }
        if (way.room >= way.needed) {
            chosen = &way;
            break;
        }
        if (!chosen || way.room / way.needed > chosen->room / chosen->needed) {
            chosen = &way;
        }
    }
    if (!chosen) {
        const Point centre{std::clamp(anchor.midX(), area.minX() + size.width / 2, area.maxX() - size.width / 2),
                           std::clamp(anchor.midY(), area.minY() + size.height / 2, area.maxY() - size.height / 2)};
        placement.frame = Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
        return placement;
    }
    // Along the anchor's side, centred on it as far as the area lets it; the tip on the anchor's middle, kept off
    // the card's rounded corners.
    const double inset = popoverCornerRadius + popoverArrowWidth / 2;
    auto along = [](double middle, double length, double from, double to) {
        return std::clamp(middle - length / 2, from, std::max(from, to - length));
    };
    PopoverArrow arrow{chosen->direction, {}};
    Rect frame;
    if (chosen->direction == up || chosen->direction == down) {
        size.height = std::min(size.height, chosen->room);
        const double x = along(anchor.midX(), size.width, area.minX(), area.maxX());
        const double y = chosen->direction == up ? anchor.maxY() + popoverArrowHeight
                                                 : anchor.minY() - popoverArrowHeight - size.height;
        frame = Rect(x, y, size.width, size.height);
        arrow.tip = {std::clamp(anchor.midX(), x + inset, std::max(x + inset, x + size.width - inset)),
                     chosen->direction == up ? anchor.maxY() : anchor.minY()};
    } else {
        size.width = std::min(size.width, chosen->room);
        const double y = along(anchor.midY(), size.height, area.minY(), area.maxY());
        const double x = chosen->direction == left ? anchor.maxX() + popoverArrowHeight
                                                   : anchor.minX() - popoverArrowHeight - size.width;
        frame = Rect(x, y, size.width, size.height);
        arrow.tip = {chosen->direction == left ? anchor.maxX() : anchor.minX(),
                     std::clamp(anchor.midY(), y + inset, std::max(y + inset, y + size.height - inset))};
    }
    placement.frame = frame;
    placement.arrow = arrow;
    return placement;
}

PresentationPlacement presentationPlacement(ModalPresentationStyle style, const TraitCollection& traits,
                                            const Rect& bounds, const EdgeInsets& safe, Size preferred) {
    if (style == ModalPresentationStyle::automatic) {
        style = ModalPresentationStyle::pageSheet;
    }
    PresentationPlacement placement;
    placement.frame = bounds;
    const bool sheet = style == ModalPresentationStyle::pageSheet || style == ModalPresentationStyle::formSheet;
    // A sheet fills a screen too short for a card.
    if (!sheet || traits.verticalSizeClass == UserInterfaceSizeClass::compact) {
        return placement;
    }
    return traits.horizontalSizeClass == UserInterfaceSizeClass::regular ? regularSheet(style, bounds, safe, preferred)
                                                                         : compactSheet(bounds, safe);
}

} // namespace ui
