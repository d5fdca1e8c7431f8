/*
 * Draws single chevrons and groups three of them into a row that lights up step by step. The
 * direction view keeps an index from 0 to 3 while it animates; a repeating timer advances it, and
 * setIndex turns it into the opacity of each arrow. Entering a window starts the timer and leaving
 * it stops the timer. Views come from createWithOrientation, since the frame-based factories raise
 * an exception.
 */
#include "Pollaris/Common/Views/PLQDirectionView.h"

#include "foundation/Exception.h"
#include "ui/GraphicsContext.h"

namespace pollaris {

namespace {
[[noreturn]] void raiseDirectionViewUnavailable() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}
} // namespace

// --- Arrow

std::shared_ptr<PLQArrowView> PLQArrowView::createWithOrientation(long orientation) {
    return std::make_shared<PLQArrowView>(orientation);
}

std::shared_ptr<PLQArrowView> PLQArrowView::create(const ui::Rect& frame) {
    (void)frame;
    raiseDirectionViewUnavailable();
}

PLQArrowView::PLQArrowView(long orientation) : orientation_(orientation) {
    setOpaque(false);
    // Applies the dimmed opacity at once; the field's initial value alone would leave the view's
    // alpha untouched.
    setCompleted(false);
}

void PLQArrowView::setCompleted(bool completed) {
    completed_ = completed;
    setAlpha(completed ? 1.0 : 0.6);
}

void PLQArrowView::tintColorDidChange() {
    View::tintColorDidChange();
    // The stroke colour is read while drawing, so a new tint shows only after a redraw.
    setNeedsDisplay();
}

void PLQArrowView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    (void)rect;
    context.setLineWidth(4);
    context.setLineJoin(ui::LineJoin::round);
    context.setLineCap(ui::LineCap::round);
    context.setStrokeColor(tintColor());
    // The points are fixed and fit the intrinsic size of 16 by 24: they span x 4 to 12 and y 4 to
    // 20, and the line of width 4 adds 2 on each side, giving 2 to 14 and 2 to 22.
    ui::BezierPath chevron;
    if (orientation_ == 0) {
        chevron.moveTo({12, 4});
        chevron.addLineTo({4, 12});
        chevron.addLineTo({12, 20});
    } else {
        chevron.moveTo({4, 4});
        chevron.addLineTo({12, 12});
        chevron.addLineTo({4, 20});
    }
    context.strokePath(chevron);
}

// --- Direction view

std::shared_ptr<PLQDirectionView> PLQDirectionView::createWithOrientation(long orientation) {
    auto view = std::make_shared<PLQDirectionView>(orientation);
    // The arrows are made here and not in the constructor, so setIndex and setUpConstraints must
    // not run before this call.
    view->commonInit();
    return view;
}

std::shared_ptr<PLQDirectionView> PLQDirectionView::create(const ui::Rect& frame) {
    (void)frame;
    raiseDirectionViewUnavailable();
}

PLQDirectionView::PLQDirectionView(long orientation) : orientation_(orientation) {}

PLQDirectionView::~PLQDirectionView() {
    stopAnimating();
}

void PLQDirectionView::commonInit() {
    setOpaque(false);
    for (auto* arrow : {&leftArrow_, &middleArrow_, &rightArrow_}) {
        *arrow = PLQArrowView::createWithOrientation(orientation_);
        (*arrow)->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(*arrow);
    }
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setUpConstraints();
}

// Can be called again, because it first drops the set it added before. The format string places
// the arrows edge to edge across the whole width, and the extra constraint centres the row
// vertically through the middle arrow.
void PLQDirectionView::setUpConstraints() {
    if (!constraints_.empty()) {
        ui::LayoutConstraint::deactivate(constraints_);
        constraints_.clear();
    }
    auto constraints = ui::LayoutConstraint::constraintsWithVisualFormat(
        "H:|[_leftArrow][_middleArrow][_rightArrow]|", ui::LayoutFormatOptions::alignAllCenterY, {},
        {{"_leftArrow", leftArrow_}, {"_middleArrow", middleArrow_}, {"_rightArrow", rightArrow_}});
    constraints.push_back(middleArrow_->centerYAnchor().constraintEqualTo(centerYAnchor()));
    constraints_ = constraints;
    addConstraints(constraints_);
}

// Dims all three arrows, then lights as many as the index says. With orientation 0 and index 2,
// the right and middle arrows are lit and the left one stays dim. An index of 0, or one outside 1
// to 3, is stored but lights none.
void PLQDirectionView::setIndex(long index) {
    index_ = index;
    for (const auto& arrow : {leftArrow_, middleArrow_, rightArrow_}) {
        arrow->setCompleted(false);
    }
    // Counted from the tail: the left arrow of right-pointing chevrons, the right one of left-pointing ones.
    const auto& tail = orientation_ == 0 ? rightArrow_ : leftArrow_;
    const auto& head = orientation_ == 0 ? leftArrow_ : rightArrow_;
    if (index >= 1 && index <= 3) {
        tail->setCompleted(true);
    }
    if (index >= 2 && index <= 3) {
        middleArrow_->setCompleted(true);
    }
    if (index == 3) {
        head->setCompleted(true);
    }
}

void PLQDirectionView::incrementIndex() {
    // Runs 0, 1, 2, 3, 0, so a step with no arrow lit is part of the cycle, which takes 4 × 0.5 =
    // 2 seconds.
    setIndex((index_ + 1) % 4);
}

void PLQDirectionView::startAnimating() {
    // Stopping first means a second call restarts the cycle instead of leaving two timers
    // advancing the same index.
    stopAnimating();
    setIndex(0);
    // The weak capture keeps the timer from holding the view alive, so the destructor can run and
    // invalidate it.
    std::weak_ptr<ui::View> weak = weak_from_this();
    timer_ = dispatch::Timer::scheduledTimer(dispatch::Seconds(stepInterval), true, [weak] {
        if (auto self = std::static_pointer_cast<PLQDirectionView>(weak.lock())) {
            self->incrementIndex();
        }
    });
}

void PLQDirectionView::stopAnimating() {
    if (timer_) {
        timer_->invalidate();
        // Dropping the pointer is what makes isAnimating answer false.
        timer_.reset();
    }
}

void PLQDirectionView::didMoveToWindow() {
    View::didMoveToWindow();
    if (window()) {
        startAnimating();
    } else {
        stopAnimating();
    }
}

} // namespace pollaris
