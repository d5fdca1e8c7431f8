/*
 * Turns touches into smoothed strokes and, over a PDF view, records each one a second time in page
 * coordinates. A touch opens a path, each move extends it, and the end of the touch or a change of
 * width commits it to the stored strokes and tells the delegate. The view-space and page-space
 * paths are opened, extended and committed together, so a change to one must be made to the other.
 * For an overlay, touchedOutside_ stops a stroke from its first point off the page until the next
 * touch begins.
 */
#include "Pollaris/Common/Views/PLQFreehandDrawingView.h"

#include "pdf/Page.h"
#include "ui/GraphicsContext.h"

namespace pollaris {

std::shared_ptr<PLQFreehandDrawingView> PLQFreehandDrawingView::create() {
    auto view = std::make_shared<PLQFreehandDrawingView>();
    view->commonInit(nullptr);
    return view;
}

std::shared_ptr<PLQFreehandDrawingView>
PLQFreehandDrawingView::createWithPDFView(const std::shared_ptr<pdf::View>& pdfView) {
    auto view = std::make_shared<PLQFreehandDrawingView>();
    view->commonInit(pdfView);
    return view;
}

// Runs after make_shared because shared_from_this needs an owner. The PDF view is held weakly, so
// overlay_ remembers the mode separately: once that view is gone, pagePoint gives nothing and new
// touches count as outside.
void PLQFreehandDrawingView::commonInit(const std::shared_ptr<pdf::View>& pdfView) {
    pdfView_ = pdfView;
    overlay_ = pdfView != nullptr;
    recognizer_ = std::make_shared<PLQFreehandDrawingGestureRecognizer>();
    recognizer_->setEventDelegate(std::static_pointer_cast<PLQFreehandDrawingView>(shared_from_this()));
    addGestureRecognizer(recognizer_);
}

// Converts in two steps, from this view to the PDF view and from there to its current page.
std::optional<ui::Point> PLQFreehandDrawingView::pagePoint(ui::Point viewPoint) const {
    auto pdf = pdfView();
    auto page = pdf ? pdf->currentPage() : nullptr;
    if (!page) {
        return std::nullopt;
    }
    return pdf->convert(convertTo(viewPoint, pdf), *page);
}

bool PLQFreehandDrawingView::isOnPage(ui::Point point) const {
    auto pdf = pdfView();
    auto page = pdf ? pdf->currentPage() : nullptr;
    return page && page->bounds(pdf->displayBox()).contains(point);
}

std::shared_ptr<ui::Image> PLQFreehandDrawingView::freehandDrawingImage() const {
    return PLQStrokeTracker::image(pathArray_, bounds().size, lineColor());
}

void PLQFreehandDrawingView::clear() {
    if (pathArray_.empty()) {
        return;
    }
    // A finished stroke stays in currentPath_ after the lift and draw() strokes it too, so
    // emptying the array alone would leave it visible.
    if (currentPath_) {
        currentPath_ = PLQStrokeTracker::makePath(lineWidth_);
    }
    pathArray_.clear();
    setNeedsDisplay(bounds());
    if (overlay_) {
        if (pdfCurrentPath_) {
            pdfCurrentPath_ = PLQStrokeTracker::makePath(lineWidth_);
        }
        pdfPathArray_.clear();
    }
}

void PLQFreehandDrawingView::gestureTouchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    if (touches.empty()) {
        return;
    }
    // Only the first touch of the set draws.
    const auto& touch = *touches.front();
    auto self = shared_from_this();
    std::optional<ui::Point> page;
    if (overlay_) {
        page = pagePoint(touch.location(self));
        touchedOutside_ = !page || !isOnPage(*page);
        if (touchedOutside_) {
            // The last stroke is committed already; ending this one must not commit it a second time.
            currentPath_ = nullptr;
            pdfCurrentPath_ = nullptr;
            return;
        }
        pdfCurrentPath_ = PLQStrokeTracker::makePath(lineWidth_);
    }
    currentPath_ = PLQStrokeTracker::makePath(lineWidth_);
    setNeedsDisplay();
    stroke_.begin(touch, self, PLQStrokeTracker::forceTouchAvailable(*this), touch.timestamp());
    PLQStrokeTracker::addDot(*currentPath_, stroke_.currentPoint);
    if (overlay_) {
        // The page point has a value here, because an overlay touch without one has already
        // returned above.
        PLQStrokeTracker::addDot(*pdfCurrentPath_, *page);
    }
    // Handles the same touch as a first move, so width and smoothing start from it.
    gestureTouchesMoved(touches, event);
}

void PLQFreehandDrawingView::gestureTouchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    // There is no path when the touch began off the page, so its later moves are ignored.
    if (touches.empty() || !currentPath_) {
        return;
    }
    const auto& touch = *touches.front();
    auto self = shared_from_this();
    ui::Point location = touch.location(self);
    if (overlay_) {
        auto page = pagePoint(location);
        // A stroke that once leaves the page draws nothing more.
        if (touchedOutside_ || !page || !isOnPage(*page)) {
            // Stays set until the next touch begins, so coming back onto the page does not resume
            // the stroke. What was drawn before leaving is still committed when the touch ends.
            touchedOutside_ = true;
            return;
        }
    }
    auto proposed =
        stroke_.proposedWidth(touch, location, touch.timestamp(), PLQStrokeTracker::forceTouchAvailable(*this),
                              lineWidth_, lineWidthVariation_);
    if (!proposed) {
        return;
    }
    // A path has a single line width, so a new width commits the current path and opens another at
    // the midpoint of the tracker's last two points. One drag can therefore yield several stored
    // paths and several delegate calls.
    if (auto next = PLQStrokeTracker::steppedWidth(currentPath_->lineWidth, *proposed)) {
        commitCurrentPath();
        ui::Point start = PLQStrokeTracker::midpoint(stroke_.currentPoint, stroke_.previousPoint1);
        currentPath_ = PLQStrokeTracker::makePath(*next);
        currentPath_->moveTo(start);
        if (overlay_) {
            pdfCurrentPath_ = PLQStrokeTracker::makePath(*next);
            pdfCurrentPath_->moveTo(pagePoint(start).value_or(start));
        }
    }
    auto smoothed = stroke_.smooth(*currentPath_, touch, self);
    setNeedsDisplay(smoothed.dirty);
    if (overlay_) {
        // The page twin gets the same curve by converting its end and control points, not by
        // smoothing again in page space.
        auto end = pagePoint(smoothed.mid2);
        auto control = pagePoint(stroke_.previousPoint1);
        if (end && control) {
            pdfCurrentPath_->addQuadCurveTo(*end, *control);
        }
    }
}

void PLQFreehandDrawingView::gestureTouchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches;
    (void)event;
    commitCurrentPath();
}

void PLQFreehandDrawingView::commitCurrentPath() {
    if (!currentPath_) {
        return;
    }
    ui::Rect box = currentPath_->bounds();
    // Drops a path only if it has neither width nor height: a level line with a 40 x 0 box is
    // kept, a 0 x 0 box is not.
    if (box.size.width == 0 && box.size.height == 0) {
        return;
    }
    pathArray_.push_back(currentPath_);
    if (overlay_ && pdfCurrentPath_) {
        pdfPathArray_.push_back(pdfCurrentPath_);
    }
    if (auto listener = delegate()) {
        listener->freehandDrawingViewDidEditImage(*this);
    }
}

void PLQFreehandDrawingView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    // The background is filled first, or it would cover the strokes.
    context.setFillColor(drawingBackgroundColor());
    context.fill(rect);
    context.setStrokeColor(lineColor());
    for (const auto& path : pathArray_) {
        context.stroke(*path);
    }
    if (currentPath_) {
        context.stroke(*currentPath_);
    }
}

} // namespace pollaris
