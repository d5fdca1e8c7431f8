#pragma once

#include "ui/GeometryValues.h"
#include "ui/GestureRecognizers.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <utility>

namespace ui {

class ScrollView;

// What a scroll view tells its delegate; every call is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
    // A pinch begins; `view` is the view for zooming (none when the scroll view has none).
    virtual void scrollViewWillBeginZooming(ScrollView& scrollView, const std::shared_ptr<View>& view) {
        (void)scrollView;
        (void)view;
    }
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {
        (void)scrollView;
        (void)willDecelerate;
    }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    // The subview that zooming scales; none disables zooming.
    virtual std::shared_ptr<View> viewForZooming(ScrollView& scrollView) {
        (void)scrollView;
        return nullptr;
    }
};

// Which safe-area insets are added to the content inset.
enum class ContentInsetAdjustmentBehavior { automatic, scrollableAxes, never, always };
// Whether dragging the content dismisses the keyboard (kept for callers; nothing here shows a keyboard).
enum class KeyboardDismissMode { none, onDrag, interactive };

// A view whose bounds origin is the content offset. Constraints from its subviews to its edges relate to the
// content (whose size they then determine); its width and height, and constraints from outside, to its frame.
// "contentOffset" and "contentSize" are observable by key: every change announces itself, whatever made it.
class ScrollView : public fnd::Subclass<ScrollView, View> {
public:
    static void describe(fnd::ClassBuilder<ScrollView>& builder);
    static std::shared_ptr<ScrollView> create(const Rect& frame = {});
    ScrollView() = default;
    explicit ScrollView(const Rect& frame) : Subclass(frame) {}

    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size size);

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: the offset applies at once and its change becomes a layer animation over 0.3 seconds.
    void setContentOffset(Point offset, bool animated);

    const EdgeInsets& contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
    void setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior);
    // The content inset plus the safe-area insets the adjustment behaviour adds.
    EdgeInsets adjustedContentInset() const;
    // The safe-area insets the content still has to keep clear of: none on the edges the adjusted content inset
    // already keeps clear.
    EdgeInsets contentSafeAreaInsets() const;
    virtual void adjustedContentInsetDidChange() {}

    const EdgeInsets& verticalScrollIndicatorInsets() const { return verticalIndicatorInsets_; }
    void setVerticalScrollIndicatorInsets(const EdgeInsets& insets) { verticalIndicatorInsets_ = insets; }
    const EdgeInsets& horizontalScrollIndicatorInsets() const { return horizontalIndicatorInsets_; }
    void setHorizontalScrollIndicatorInsets(const EdgeInsets& insets) { horizontalIndicatorInsets_ = insets; }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }

    bool isScrollEnabled() const { return scrollEnabled_; }
    virtual void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce);
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    // How quickly a flung scroll slows: the share of its speed kept per millisecond.
    static constexpr double decelerationRateNormal = 0.998;
    static constexpr double decelerationRateFast = 0.99;
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    KeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
    void setKeyboardDismissMode(KeyboardDismissMode mode) { keyboardDismissMode_ = mode; }

    // --- Zoom: the delegate's view for zooming is scaled, and the content size follows it
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
    double zoomScale() const { return zoomScale_; }
    // Clamped to the minimum and maximum; keeps the middle of the visible area in place.
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that the rectangle (in the zooming view's coordinates) fills the bounds as far as the limits allow,
    // centred.
    void zoomToRect(const Rect& rect, bool animated);

    // --- Touch state: set by the gesture system, or by tests
    bool isTracking() const { return tracking_; }
    void setTracking(bool tracking) { tracking_ = tracking; }
    bool isDragging() const { return dragging_; }
    void setDragging(bool dragging) { dragging_ = dragging; }
    bool isDecelerating() const { return decelerating_; }
    void setDecelerating(bool decelerating) { decelerating_ = decelerating; }
    // The end of a drag: not dragging, decelerating when it will, and the delegate is told.
    void endDragging(bool willDecelerate);
    void endDecelerating();

    // --- Gestures, each made and added to the scroll view on first use (scroll views nobody asks keep their touches
    // to their subviews). A one-finger drag moves the content while scrolling is enabled, with the dragging state
    // set; a pinch tells the delegate it will zoom, then scales the zooming view while the recogniser stays enabled.
    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer();
    const std::shared_ptr<PinchGestureRecognizer>& pinchGestureRecognizer();

    // Scrolls as little as possible so that the rectangle (in content coordinates) is visible.
    void scrollRectToVisible(const Rect& rect, bool animated);

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }

    // The content area (its size is the content size) and the frame, as guides for constraints.
    const std::shared_ptr<LayoutGuide>& contentLayoutGuide();
    const std::shared_ptr<LayoutGuide>& frameLayoutGuide();

    std::string debugDetails() const override;

protected:
    void boundsWillChange(const Rect& newBounds) override;
    void boundsDidChange(const Rect& oldBounds) override;
    void safeAreaInsetsDidChange() override;

private:
    friend class LayoutEngine;

    Point clampedOffset(Point offset) const;
    // Vertical and horizontal: whether the safe area is added to the content inset along that axis.
    std::pair<bool, bool> adjustedAxes() const;
    void checkAdjustedInset();
    std::shared_ptr<View> zoomingView();
    void pan(PanGestureRecognizer& recognizer);
    void pinch(PinchGestureRecognizer& recognizer);

    Size contentSize_;
    EdgeInsets contentInset_;
    ContentInsetAdjustmentBehavior adjustmentBehavior_ = ContentInsetAdjustmentBehavior::automatic;
    EdgeInsets lastAdjustedInset_;
    EdgeInsets verticalIndicatorInsets_;
    EdgeInsets horizontalIndicatorInsets_;
    bool showsVerticalIndicator_ = true;
    bool showsHorizontalIndicator_ = true;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool bouncesZoom_ = true;
    KeyboardDismissMode keyboardDismissMode_ = KeyboardDismissMode::none;
    double decelerationRate_ = decelerationRateNormal;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<LayoutGuide> contentGuide_;
    std::shared_ptr<LayoutGuide> frameGuide_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    Point panStartOffset_;
    double pinchStartScale_ = 1;
    // Key-value coding announces its own sets; the setters then keep quiet.
    bool quiet_ = false;
    bool announcingOffset_ = false;
};

} // namespace ui
