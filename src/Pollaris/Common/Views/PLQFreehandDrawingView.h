#pragma once

#include "Pollaris/Common/Views/PLQSignatureView.h"
#include "Pollaris/Common/Views/PLQStrokeTracker.h"
#include "pdf/View.h"
#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

class PLQFreehandDrawingView;

using PLQFreehandDrawingGestureRecognizerDelegate = PLQSignatureGestureRecognizerDelegate;

// One finger's touches for a drawing view (a second finger never draws); pans and swipes wait for it to fail. Times
// nothing after a lift.
class PLQFreehandDrawingGestureRecognizer : public PLQSignatureGestureRecognizer {
public:
    PLQFreehandDrawingGestureRecognizer() : PLQSignatureGestureRecognizer(false) {}
};

class PLQFreehandDrawingViewDelegate {
public:
    virtual ~PLQFreehandDrawingViewDelegate() = default;
    // After each committed stroke.
    virtual void freehandDrawingViewDidEditImage(PLQFreehandDrawingView& view) = 0;
};

// Strokes drawn with a finger or a stylus, smoothed, their width following the pressure or the finger's speed.
// Made with a PDF view it is an overlay on that view's current page: each stroke is kept in view space for drawing
// and in page space for the page, and strokes stay inside the page. Main thread only.
class PLQFreehandDrawingView : public fnd::Subclass<PLQFreehandDrawingView, ui::View>,
                               public PLQFreehandDrawingGestureRecognizerDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQFreehandDrawingView>& builder) { builder.name("PLQFreehandDrawingView"); }
    static std::shared_ptr<PLQFreehandDrawingView> create();
    static std::shared_ptr<PLQFreehandDrawingView> createWithPDFView(const std::shared_ptr<pdf::View>& pdfView);

    PLQFreehandDrawingView() = default;

    // Black until one is set.
    ui::Color lineColor() const { return lineColor_.value_or(ui::Color::black()); }
    void setLineColor(ui::Color color) { lineColor_ = std::move(color); }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    double lineWidthVariation() const { return lineWidthVariation_; }
    void setLineWidthVariation(double variation) { lineWidthVariation_ = variation; }
    // What the drawing is filled with: white until one is set.
    ui::Color drawingBackgroundColor() const { return backgroundColor().value_or(ui::Color::white()); }
    std::shared_ptr<PLQFreehandDrawingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQFreehandDrawingViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<PLQFreehandDrawingGestureRecognizer>& freehandDrawingGestureRecognizer() const {
        return recognizer_;
    }
    std::shared_ptr<pdf::View> pdfView() const { return pdfView_.lock(); }
    bool isOverlay() const { return overlay_; }

    // The stroke being drawn (view space) and its page-space twin; none before the first touch.
    const std::shared_ptr<ui::BezierPath>& currentPath() const { return currentPath_; }
    const std::shared_ptr<ui::BezierPath>& pdfCurrentPath() const { return pdfCurrentPath_; }
    // The committed strokes: in page space for an overlay, else in view space.
    std::vector<std::shared_ptr<ui::BezierPath>> freehandDrawingPath() const {
        return overlay_ ? pdfPathArray_ : pathArray_;
    }
    // The committed strokes in the line colour on a transparent canvas of the view's size (200 x 200 without one).
    std::shared_ptr<ui::Image> freehandDrawingImage() const;
    bool freehandDrawingExists() const { return !pathArray_.empty(); }
    // Forgets the committed strokes without telling the delegate.
    void clear();

    void gestureTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void gestureTouchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void gestureTouchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

private:
    void commonInit(const std::shared_ptr<pdf::View>& pdfView);
    // The view point on the PDF view's current page; none without a page.
    std::optional<ui::Point> pagePoint(ui::Point viewPoint) const;
    bool isOnPage(ui::Point pagePoint) const;
    void commitCurrentPath();

    std::optional<ui::Color> lineColor_;
    double lineWidth_ = 1.0;
    double lineWidthVariation_ = 3.0;
    std::weak_ptr<PLQFreehandDrawingViewDelegate> delegate_;
    std::shared_ptr<PLQFreehandDrawingGestureRecognizer> recognizer_;
    std::weak_ptr<pdf::View> pdfView_;
    bool overlay_ = false;
    bool touchedOutside_ = false;

    PLQStrokeTracker stroke_;
    std::shared_ptr<ui::BezierPath> currentPath_;
    std::shared_ptr<ui::BezierPath> pdfCurrentPath_;
    std::vector<std::shared_ptr<ui::BezierPath>> pathArray_;
    std::vector<std::shared_ptr<ui::BezierPath>> pdfPathArray_;
};

} // namespace pollaris
