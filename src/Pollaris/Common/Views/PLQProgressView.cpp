/*
 * Draws a repeating progress animation as a row of round dots. Entering a window starts a timer
 * whose ticks advance the index, and leaving the window or destroying the view stops it. The index
 * is the number of lit dots, and setIndex() passes it on to them as their completed state. Size
 * and layout both derive from the dot dimension and the spacing, so they have to change together.
 */
#include "Pollaris/Common/Views/PLQProgressView.h"

#include <algorithm>

namespace pollaris {

// --- Dot

std::shared_ptr<PLQProgressCircleView> PLQProgressCircleView::create(const ui::Rect& frame) {
    auto dot = std::make_shared<PLQProgressCircleView>(frame);
    // The field already starts as false, but only the setter applies the 0.6 alpha.
    dot->setCompleted(false);
    dot->setBackgroundColor(dot->tintColor());
    // Half the dimension of 10, which makes the square a circle.
    dot->layer()->setCornerRadius(5);
    return dot;
}

void PLQProgressCircleView::setCompleted(bool completed) {
    completed_ = completed;
    setAlpha(completed ? 1.0 : 0.6);
}

ui::Size PLQProgressCircleView::sizeThatFits(ui::Size size) const {
    (void)size;
    return {dimension, dimension};
}

void PLQProgressCircleView::tintColorDidChange() {
    View::tintColorDidChange();
    // The background holds a colour set earlier, so it is painted again with the new tint.
    setBackgroundColor(tintColor());
}

// --- Row of dots

std::shared_ptr<PLQProgressView> PLQProgressView::create(const ui::Rect& frame) {
    auto view = std::make_shared<PLQProgressView>(frame);
    view->setCount(3);
    return view;
}

PLQProgressView::~PLQProgressView() {
    stopAnimating();
}

void PLQProgressView::setCount(long count) {
    count_ = count;
    if (static_cast<long>(dots_.size()) == count) {
        return;
    }
    for (const auto& dot : dots_) {
        dot->removeFromSuperview();
    }
    dots_.clear();
    for (long i = 0; i < count; ++i) {
        auto dot = PLQProgressCircleView::create();
        dots_.push_back(dot);
        addSubview(dot);
    }
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    // New dots start unlit, so the current index is applied to them again.
    setIndex(index_);
}

void PLQProgressView::setIndex(long index) {
    index_ = index;
    for (std::size_t p = 0; p < dots_.size(); ++p) {
        // Index 2 with three dots lights dots 0 and 1 and leaves dot 2 faint.
        dots_[p]->setCompleted(static_cast<unsigned long>(index) > p);
    }
}

void PLQProgressView::incrementIndex() {
    // A negative count shows no dots and counts like none.
    setIndex((index_ + 1) % (std::max(count_, 0L) + 1));
}

void PLQProgressView::startAnimating() {
    // Drops a running timer first, so that two never advance the index together.
    stopAnimating();
    setIndex(0);
    // The timer's closure holds the view weakly, so it does not keep the view alive.
    std::weak_ptr<ui::View> weak = weak_from_this();
    timer_ = dispatch::Timer::scheduledTimer(dispatch::Seconds(stepInterval), true, [weak] {
        if (auto self = std::static_pointer_cast<PLQProgressView>(weak.lock())) {
            self->incrementIndex();
        }
    });
}

void PLQProgressView::stopAnimating() {
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void PLQProgressView::didMoveToWindow() {
    View::didMoveToWindow();
    if (window()) {
        startAnimating();
    } else {
        stopAnimating();
    }
}

ui::Size PLQProgressView::sizeThatFits(ui::Size size) const {
    (void)size;
    double n = static_cast<double>(std::max(count_, 0L));
    // Three dots need 3 * 10 + 2 * 4 = 38 points. The inner maximum keeps an empty row at width 0
    // instead of -4.
    return {n * PLQProgressCircleView::dimension + std::max(n - 1, 0.0) * spacing, PLQProgressCircleView::dimension};
}

void PLQProgressView::layoutSubviews() {
    View::layoutSubviews();
    double x = 0;
    for (const auto& dot : dots_) {
        // Three dots start at 0, 14 and 28, and the last ends at 38, the width sizeThatFits()
        // returns.
        dot->setFrame({x, 0, PLQProgressCircleView::dimension, PLQProgressCircleView::dimension});
        x += PLQProgressCircleView::dimension + spacing;
    }
}

} // namespace pollaris
