/*
 * Scrolls by moving the bounds origin, which is the only store of the content offset. Offset
 * setters, zooming and gestures all end in setBounds, whose will and did hooks announce the change
 * to observers and tell the delegate. Whatever can alter the adjusted inset (content size, view
 * size, safe area, behaviour, bouncing) ends in checkAdjustedInset, which reports real changes
 * only. Gestures, zooming and scrollRectToVisible clamp their offsets to the content, while
 * setContentOffset takes any value.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

namespace {

constexpr double scrollAnimationDuration = 0.3;

// Adds b to a on the chosen axes only: a top of 10 plus 47 gives 57 when vertical is set and stays
// 10 otherwise.
EdgeInsets plus(EdgeInsets a, const EdgeInsets& b, bool vertical, bool horizontal) {
    if (vertical) {
        a.top += b.top;
        a.bottom += b.bottom;
    }
    if (horizontal) {
        a.left += b.left;
        a.right += b.right;
    }
    return a;
}

} // namespace

void ScrollView::describe(fnd::ClassBuilder<ScrollView>& builder) {
    // Wraps a setter for key-value coding, which announces the change itself; without the quiet
    // flag observers would hear of it twice.
    auto quietly = [](auto setter) {
        return [setter](ScrollView& scrollView, auto value) {
            scrollView.quiet_ = true;
            (scrollView.*setter)(value);
            scrollView.quiet_ = false;
        };
    };
    builder.name("ScrollView")
        .property(
            "contentOffset", [](const ScrollView& s) { return s.contentOffset(); },
            quietly(static_cast<void (ScrollView::*)(Point)>(&ScrollView::setContentOffset)), fnd::Prop::none)
        .property(
            "contentSize", [](const ScrollView& s) { return s.contentSize(); }, quietly(&ScrollView::setContentSize),
            fnd::Prop::none);
}

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) {
    return std::make_shared<ScrollView>(frame);
}

void ScrollView::setContentSize(Size size) {
    // Heights summed in another order differ in their last bits: taken for a change, each would ask for another
    // layout, whose sum differs again, and the layout would never settle.
    if (std::abs(size.width - contentSize_.width) < 1e-9 && std::abs(size.height - contentSize_.height) < 1e-9) {
        return;
    }
    // Read once, so that the will and did calls stay paired even if the flag changes in between.
    bool announce = !quiet_;
    if (announce) {
        willChangeValueForKey("contentSize");
    }
    contentSize_ = size;
    if (announce) {
        didChangeValueForKey("contentSize");
    }
    // Constraints can depend on the content size only through the guide here, so the engine is
    // marked only once that guide has been made.
    if (contentGuide_) {
        markEngineDirty();
    }
    // A new content size can change which axes scroll, and with them the safe-area share of the
    // inset.
    checkAdjustedInset();
}

void ScrollView::setContentOffset(Point offset) {
    Rect b = bounds();
    // Going through setBounds runs boundsWillChange and boundsDidChange, where the observers and
    // the delegate are told; the offset is not clamped.
    setBounds(Rect(offset, b.size));
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (animated) {
        View::animate(scrollAnimationDuration, [&] { setContentOffset(offset); });
    } else {
        setContentOffset(offset);
    }
}

void ScrollView::setContentInset(const EdgeInsets& inset) {
    contentInset_ = inset;
    checkAdjustedInset();
}

void ScrollView::setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior) {
    adjustmentBehavior_ = behavior;
    checkAdjustedInset();
}

void ScrollView::setAlwaysBounceVertical(bool bounce) {
    alwaysBounceVertical_ = bounce;
    checkAdjustedInset();
}

void ScrollView::setAlwaysBounceHorizontal(bool bounce) {
    alwaysBounceHorizontal_ = bounce;
    checkAdjustedInset();
}

std::pair<bool, bool> ScrollView::adjustedAxes() const {
    switch (adjustmentBehavior_) {
    case ContentInsetAdjustmentBehavior::never:
        return {false, false};
    case ContentInsetAdjustmentBehavior::always:
        return {true, true};
    // Covers automatic and scrollableAxes alike. The comparison is strict: content 1000 high in a
    // view 800 high scrolls vertically, while content exactly 800 high does not unless bouncing is
    // asked for.
    default: {
        // The axes that scroll: content larger than the view, or bouncing asked for.
        Size visible = bounds().size;
        return {alwaysBounceVertical_ || contentSize_.height > visible.height,
                alwaysBounceHorizontal_ || contentSize_.width > visible.width};
    }
    }
}

EdgeInsets ScrollView::adjustedContentInset() const {
    auto [vertical, horizontal] = adjustedAxes();
    return plus(contentInset_, safeAreaInsets(), vertical, horizontal);
}

EdgeInsets ScrollView::contentSafeAreaInsets() const {
    auto [vertical, horizontal] = adjustedAxes();
    // The axes are negated, so each safe-area inset goes either into the adjusted content inset or
    // into this result, not both.
    return plus({}, safeAreaInsets(), !vertical, !horizontal);
}

void ScrollView::checkAdjustedInset() {
    EdgeInsets adjusted = adjustedContentInset();
    if (adjusted != lastAdjustedInset_) {
        // Stored before the call, so a setter used inside adjustedContentInsetDidChange compares
        // with the new value and does not report the same change again.
        lastAdjustedInset_ = adjusted;
        adjustedContentInsetDidChange();
    }
}

void ScrollView::safeAreaInsetsDidChange() {
    View::safeAreaInsetsDidChange();
    checkAdjustedInset();
}

void ScrollView::boundsWillChange(const Rect& newBounds) {
    View::boundsWillChange(newBounds);
    // The flag remembers that a will call is open. A further move made before the matching did
    // call, such as one from the delegate, then opens no second announcement.
    if (!quiet_ && !announcingOffset_ && newBounds.origin != bounds().origin) {
        announcingOffset_ = true;
        willChangeValueForKey("contentOffset");
    }
}

void ScrollView::boundsDidChange(const Rect& oldBounds) {
    View::boundsDidChange(oldBounds);
    Rect now = bounds();
    if (now.size != oldBounds.size) {
        checkAdjustedInset();
    }
    if (now.origin == oldBounds.origin) {
        return;
    }
    // The delegate may scroll again from here. That inner change closes the open announcement, and
    // the outer call then finds the flag cleared and does not announce twice.
    if (auto d = delegate()) {
        d->scrollViewDidScroll(*this);
    }
    if (announcingOffset_) {
        announcingOffset_ = false;
        didChangeValueForKey("contentOffset");
    }
}

// Gives the nearest offset that shows no space beyond the insets. With content 1000 high, a view
// 800 high, a top inset of 50 and a bottom inset of 30, y runs from -50 to 230. Content 300 high
// would give a maximum of -470, so the maximum is raised to -50 and the content stays at the top;
// this also keeps the lower limit from passing the upper one, which std::clamp requires.
Point ScrollView::clampedOffset(Point offset) const {
    EdgeInsets a = adjustedContentInset();
    Size visible = bounds().size;
    double minX = -a.left, minY = -a.top;
    double maxX = std::max(minX, contentSize_.width + a.right - visible.width);
    double maxY = std::max(minY, contentSize_.height + a.bottom - visible.height);
    return {std::clamp(offset.x, minX, maxX), std::clamp(offset.y, minY, maxY)};
}

std::shared_ptr<View> ScrollView::zoomingView() {
    auto d = delegate();
    return d ? d->viewForZooming(*this) : nullptr;
}

void ScrollView::setZoomScale(double scale, bool animated) {
    // A maximum below the minimum counts as equal to it, so the minimum wins and the clamp limits
    // stay in order.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    auto apply = [&] {
        double old = zoomScale_;
        if (scale == old) {
            return;
        }
        // The middle is read before the content size and offset change, as it is expressed in the
        // old scale.
        Rect b = bounds();
        Point middle{b.midX(), b.midY()};
        zoomScale_ = scale;
        if (auto view = zoomingView()) {
            view->setTransform(AffineTransform::makeScale(scale, scale));
            // A transform leaves the view's bounds alone, so this is the size at scale 1 whatever
            // the zoom was before.
            Size unscaled = view->bounds().size;
            Size scaled{unscaled.width * scale, unscaled.height * scale};
            view->setCenter({scaled.width / 2, scaled.height / 2});
            setContentSize(scaled);
            if (old > 0) {
                // Scales the middle point with the content: in a view 400 wide at offset 100, the
                // middle 300 becomes 600 when going from scale 1 to 2, and the offset becomes 600
                // - 200 = 400 before clamping.
                Point moved{middle.x * scale / old, middle.y * scale / old};
                setContentOffset(clampedOffset({moved.x - b.width() / 2, moved.y - b.height() / 2}));
            }
        }
        // Told even when there is no view for zooming, since the stored scale has changed; an
        // unchanged scale returned earlier.
        if (auto d = delegate()) {
            d->scrollViewDidZoom(*this);
        }
    };
    if (animated) {
        View::animate(scrollAnimationDuration, apply);
    } else {
        apply();
    }
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
    Rect b = bounds();
    Rect r = rect.standardized();
    // Keeps the divisions below away from a zero width or height.
    if (r.isEmpty() || b.isEmpty()) {
        return;
    }
    // The smaller ratio lets the whole rectangle fit: 100 by 100 in bounds of 400 by 800 gives 4
    // rather than 8, and a maximum of 3 lowers it to 3.
    double scale = std::clamp(std::min(b.width() / r.width(), b.height() / r.height()), minimumZoomScale_,
                              std::max(minimumZoomScale_, maximumZoomScale_));
    auto apply = [&] {
        // Not animated on its own, as the surrounding animation covers both steps. The scale must
        // come first, because clamping the offset uses the content size it sets.
        setZoomScale(scale, false);
        setContentOffset(clampedOffset({r.midX() * scale - b.width() / 2, r.midY() * scale - b.height() / 2}));
    };
    if (animated) {
        View::animate(scrollAnimationDuration, apply);
    } else {
        apply();
    }
}

void ScrollView::endDragging(bool willDecelerate) {
    // The state is updated before the delegate is called, so the delegate reads the new values.
    dragging_ = false;
    decelerating_ = willDecelerate;
    if (auto d = delegate()) {
        d->scrollViewDidEndDragging(*this, willDecelerate);
    }
}

void ScrollView::endDecelerating() {
    decelerating_ = false;
    if (auto d = delegate()) {
        d->scrollViewDidEndDecelerating(*this);
    }
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    EdgeInsets a = adjustedContentInset();
    // The part of the bounds left inside the adjusted insets, in content coordinates.
    Rect visible(b.minX() + a.left, b.minY() + a.top, b.width() - a.left - a.right, b.height() - a.top - a.bottom);
    Rect r = rect.standardized();
    // Gives the move along one axis. With 100 to 500 visible, a span of 550 to 600 moves by 100
    // and one starting at 50 moves by -50. A span longer than the visible one is aligned at its
    // start, since both ends cannot fit.
    auto shift = [](double lo, double hi, double visibleLo, double visibleHi) {
        if (lo < visibleLo || hi - lo > visibleHi - visibleLo) {
            return lo - visibleLo;
        }
        return hi > visibleHi ? hi - visibleHi : 0.0;
    };
    Point target{b.minX() + shift(r.minX(), r.maxX(), visible.minX(), visible.maxX()),
                 b.minY() + shift(r.minY(), r.maxY(), visible.minY(), visible.maxY())};
    target = clampedOffset(target);
    if (target != b.origin) {
        setContentOffset(target, animated);
    }
}

const std::shared_ptr<PanGestureRecognizer>& ScrollView::panGestureRecognizer() {
    if (!pan_) {
        pan_ = std::make_shared<PanGestureRecognizer>();
        pan_->setMaximumNumberOfTouches(1);
        // Weak, because the scroll view owns the recogniser and a strong capture would keep both
        // alive. The scroll view must already be held by a shared pointer at this point.
        std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
        pan_->addAction("handlePan:", [weak](GestureRecognizer& recognizer) {
            if (auto scrollView = weak.lock()) {
                scrollView->pan(static_cast<PanGestureRecognizer&>(recognizer));
            }
        });
        addGestureRecognizer(pan_);
    }
    return pan_;
}

const std::shared_ptr<PinchGestureRecognizer>& ScrollView::pinchGestureRecognizer() {
    if (!pinch_) {
        pinch_ = std::make_shared<PinchGestureRecognizer>();
        std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
        pinch_->addAction("handlePinch:", [weak](GestureRecognizer& recognizer) {
            if (auto scrollView = weak.lock()) {
                scrollView->pinch(static_cast<PinchGestureRecognizer&>(recognizer));
            }
        });
        addGestureRecognizer(pinch_);
    }
    return pinch_;
}

void ScrollView::pan(PanGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
        // The offset is worked out from this start and the whole translation, so clamping at an
        // edge in one step leaves no error in the next.
        panStartOffset_ = contentOffset();
        tracking_ = true;
        dragging_ = true;
        decelerating_ = false;
        [[fallthrough]];
    case GestureRecognizerState::changed:
        if (scrollEnabled_) {
            // Window coordinates: the scroll view's own move as it scrolls.
            Point moved = recognizer.translation(nullptr);
            // The content follows the finger, so the offset moves the other way: from 100, a
            // translation of -30 gives 130.
            setContentOffset(clampedOffset({panStartOffset_.x - moved.x, panStartOffset_.y - moved.y}));
        }
        break;
    case GestureRecognizerState::ended:
    case GestureRecognizerState::cancelled:
        tracking_ = false;
        // This drag ends without deceleration, and the offset stays where the last change left it.
        endDragging(false);
        break;
    default:
        break;
    }
}

void ScrollView::pinch(PinchGestureRecognizer& recognizer) {
    switch (recognizer.state()) {
    case GestureRecognizerState::began:
        // Kept because the recogniser's scale is taken relative to the start: 2 at the start with
        // a recogniser scale of 1.5 asks for 3, within the zoom limits.
        pinchStartScale_ = zoomScale_;
        if (auto d = delegate()) {
            d->scrollViewWillBeginZooming(*this, zoomingView());
        }
        // The delegate may have switched the recogniser off, which ends the gesture.
        if (!recognizer.isEnabled() || recognizer.state() != GestureRecognizerState::began) {
            return;
        }
        [[fallthrough]];
    case GestureRecognizerState::changed:
        // Asked again at each step, so the pinch has no effect while the delegate offers no view.
        if (zoomingView()) {
            setZoomScale(pinchStartScale_ * recognizer.scale());
        }
        break;
    default:
        break;
    }
}

const std::shared_ptr<LayoutGuide>& ScrollView::contentLayoutGuide() {
    // The guide is created on first request and kept in the member, whose presence setContentSize
    // checks.
    return ownGuide(contentGuide_, LayoutGuide::Kind::scrollContent, "contentLayoutGuide");
}

const std::shared_ptr<LayoutGuide>& ScrollView::frameLayoutGuide() {
    return ownGuide(frameGuide_, LayoutGuide::Kind::scrollFrame, "frameLayoutGuide");
}

std::string ScrollView::debugDetails() const {
    return fmt::format("contentSize=({:g} {:g}) contentOffset=({:g} {:g})", contentSize_.width, contentSize_.height,
                       contentOffset().x, contentOffset().y);
}

} // namespace ui
