#pragma once

#include "ui/Geometry.h"
#include "ui/OptionSet.h"

#include <memory>
#include <optional>

namespace ui {

class BarButtonItem;
class PopoverPresentationController;
class View;
class ViewController;

// Hears a popover that a touch outside it dismissed; a dismissal by its screen or by code is not told.
class PopoverPresentationControllerDelegate {
public:
    virtual ~PopoverPresentationControllerDelegate() = default;
    // Once the popover is gone.
    virtual void popoverPresentationControllerDidDismissPopover(PopoverPresentationController& controller) = 0;
};

enum class PopoverArrowDirection : unsigned {
    // Permitted alone: a card without an arrow, centred on what it points at.
    none = 0,
    up = 1u << 0,
    down = 1u << 1,
    left = 1u << 2,
    right = 1u << 3,
    any = 15,
    unknown = ~0u,
};
template <> struct IsOptionSet<PopoverArrowDirection> : std::true_type {};

// Where a popover points: a bar button item, or a rectangle in a source view.
class PopoverPresentationController {
public:
    explicit PopoverPresentationController(std::weak_ptr<ViewController> presented)
        : presented_(std::move(presented)) {}

    std::shared_ptr<ViewController> presentedViewController() const { return presented_.lock(); }

    const std::shared_ptr<BarButtonItem>& barButtonItem() const { return barButtonItem_; }
    void setBarButtonItem(std::shared_ptr<BarButtonItem> item) { barButtonItem_ = std::move(item); }
    std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
    void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
    // In the source view's coordinates; its bounds when never set.
    Rect sourceRect() const;
    void setSourceRect(const Rect& rect) { sourceRect_ = rect; }
    PopoverArrowDirection permittedArrowDirections() const { return permittedArrowDirections_; }
    void setPermittedArrowDirections(PopoverArrowDirection directions) { permittedArrowDirections_ = directions; }
    // Whether it has something to point at, which a popover shown as one needs.
    bool hasAnchor() const { return barButtonItem_ != nullptr || !sourceView_.expired(); }
    // What it points at in the window's coordinates: the view a bar of the window shows for its bar button item,
    // else the source rectangle of its source view; none while neither is in the window.
    std::optional<Rect> anchorRect(const View& window) const;

    // Held weakly.
    std::shared_ptr<PopoverPresentationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PopoverPresentationControllerDelegate>& delegate) { delegate_ = delegate; }
    // A touch outside the shown popover: dismisses it (animated), then tells the delegate. Answers false, doing
    // nothing, while it is not shown or still coming or going.
    bool dismissForTouchOutside();

private:
    std::weak_ptr<ViewController> presented_;
    std::weak_ptr<PopoverPresentationControllerDelegate> delegate_;
    std::shared_ptr<BarButtonItem> barButtonItem_;
    std::weak_ptr<View> sourceView_;
    std::optional<Rect> sourceRect_;
    PopoverArrowDirection permittedArrowDirections_ = PopoverArrowDirection::any;
};

} // namespace ui
