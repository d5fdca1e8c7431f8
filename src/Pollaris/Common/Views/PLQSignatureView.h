#pragma once

#include "Pollaris/Common/Views/PLQStrokeTracker.h"
#include "dispatch/Timer.h"
#include "ui/AppearanceDefaults.h"
#include "ui/BezierPath.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace brivant {
class SignatureResult;
}
namespace fnd {
class FileManager;
}

namespace pollaris {

class PLQSignatureView;

// What the pad's recogniser hands on; the pad adopts it.
class PLQSignatureGestureRecognizerDelegate {
public:
    virtual ~PLQSignatureGestureRecognizerDelegate() = default;
    virtual void gestureTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) = 0;
    virtual void gestureTouchesMoved(const ui::TouchSet& touches, const ui::Event& event) = 0;
    virtual void gestureTouchesEnded(const ui::TouchSet& touches, const ui::Event& event) = 0;
    // 2.0 s after the last lift, unless a touch came first.
    virtual void gestureTouchesHaveEndedWithTimeInterval() {}
};

// Feeds one finger's touches to the pad (a second finger never draws) and times the end of editing. Pans and
// swipes of enclosing views wait for it to fail, so a scroll view does not scroll while a finger draws.
class PLQSignatureGestureRecognizer : public ui::GestureRecognizer {
public:
    static constexpr double endEditingInterval = 2.0;

    // Off, nothing is timed after a lift.
    explicit PLQSignatureGestureRecognizer(bool timesEndOfEditing = true) : timesEndOfEditing_(timesEndOfEditing) {}

    std::shared_ptr<PLQSignatureGestureRecognizerDelegate> eventDelegate() const { return eventDelegate_.lock(); }
    void setEventDelegate(const std::shared_ptr<PLQSignatureGestureRecognizerDelegate>& delegate) {
        eventDelegate_ = delegate;
    }
    const std::shared_ptr<dispatch::Timer>& endEditingTimer() const { return endEditingTimer_; }
    void invalidateEndEditingTimer();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    void reset() override;
    bool shouldBeRequiredToFail(ui::GestureRecognizer& other) override;

private:
    ui::TouchSet admitted(const ui::TouchSet& touches) const;

    bool timesEndOfEditing_;
    std::weak_ptr<PLQSignatureGestureRecognizerDelegate> eventDelegate_;
    std::shared_ptr<dispatch::Timer> endEditingTimer_;
    // Touches that arrived as a second finger: they never reach the pad.
    ui::TouchSet ignored_;
};

class PLQSignatureViewDelegate {
public:
    virtual ~PLQSignatureViewDelegate() = default;
    // A stroke segment was committed.
    virtual void signatureViewDidEditImage(PLQSignatureView& signatureView) = 0;
    // Nobody touched the pad for 2.0 s after the last lift.
    virtual void signatureViewDidEndEditingWithTimeInterval() {}
};

// The pad a signature is drawn on: smoothed strokes whose width follows the finger's speed (or the pressure of a
// force-sensing touch or stylus), kept as a list of committed segments of one width each. Made with `create`
// (keeps itself at least as wide as its window's signature width) or `createWithoutDefaultWidth`.
class PLQSignatureView : public fnd::Subclass<PLQSignatureView, ui::View>,
                         public PLQSignatureGestureRecognizerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQSignatureView>& builder) { builder.name("PLQSignatureView"); }
    static std::shared_ptr<PLQSignatureView> create();
    static std::shared_ptr<PLQSignatureView> createWithoutDefaultWidth();

    explicit PLQSignatureView(bool setWidth);
    ~PLQSignatureView() override;

    // The label colour until one is set.
    ui::Color lineColor();
    void setLineColor(ui::Color color) { lineColor_ = std::move(color); }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    double lineWidthVariation() const { return lineWidthVariation_; }
    void setLineWidthVariation(double variation) { lineWidthVariation_ = variation; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    std::shared_ptr<PLQSignatureViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQSignatureViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<PLQSignatureGestureRecognizer>& signatureGestureRecognizer() const { return recognizer_; }
    bool setWidth() const { return setWidth_; }

    // The committed segments (a new list; the segments themselves are shared).
    std::vector<std::shared_ptr<ui::BezierPath>> signaturePath() const { return pathArray_; }
    // None changes nothing; otherwise shows exactly these segments. The delegate is not told.
    void setSignaturePath(const std::optional<std::vector<std::shared_ptr<ui::BezierPath>>>& paths);
    bool signatureExists() const { return !pathArray_.empty(); }
    // The committed segments in black on a transparent canvas of the bounds' size (200 × 200 when it has none)
    // at scale 1.
    std::shared_ptr<ui::Image> signatureImage() const;
    // Removes every committed segment without telling the delegate.
    void clear();
    void cancelAutoScrollTimer();

    // The segment being drawn; none before the first touch.
    const std::shared_ptr<ui::BezierPath>& currentPath() const { return currentPath_; }
    const ui::LayoutConstraintPtr& heightConstraint() const { return heightConstraint_; }
    const ui::LayoutConstraintPtr& widthConstraint() const { return widthConstraint_; }

    void gestureTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void gestureTouchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void gestureTouchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void gestureTouchesHaveEndedWithTimeInterval() override;

    void setBackgroundColor(std::optional<ui::Color> color) override;
    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
    void willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) override;
    void updateConstraints() override;

    std::optional<std::string> accessibilityHint() const override;

    // Forgets the process-wide force-sensing answer, for tests.
    static void resetForceTouchAvailabilityForTesting();

protected:
    void boundsDidChange(const ui::Rect& oldBounds) override;
    bool defaultIsAccessibilityElement() const override { return true; }
    std::optional<std::string> defaultAccessibilityLabel() const override;
    std::optional<std::string> defaultAccessibilityValue() const override;
    ui::AccessibilityTraits defaultAccessibilityTraits() const override;

private:
    void commonInit();
    void updateSizeConstraints(const std::shared_ptr<ui::View>& window);
    void commitCurrentPath();
    bool forceTouchAvailable() const;

    bool setWidth_;
    std::optional<ui::Color> lineColor_;
    double lineWidth_ = 1.0;
    double lineWidthVariation_ = 3.0;
    bool enabled_ = true;
    std::weak_ptr<PLQSignatureViewDelegate> delegate_;
    std::shared_ptr<PLQSignatureGestureRecognizer> recognizer_;

    std::shared_ptr<ui::BezierPath> currentPath_;
    std::vector<std::shared_ptr<ui::BezierPath>> pathArray_;
    PLQStrokeTracker stroke_;

    ui::LayoutConstraintPtr heightConstraint_;
    ui::LayoutConstraintPtr widthConstraint_;
    ui::AppearanceProperty<ui::Color> background_;
};

// A new signature result of the pad's image and strokes, its JPEG written through the file manager; none when
// the pad is empty or the file cannot be written.
std::shared_ptr<brivant::SignatureResult> PLQSignatureResultFromView(const PLQSignatureView& signatureView,
                                                                     fnd::FileManager& fileManager);

} // namespace pollaris
