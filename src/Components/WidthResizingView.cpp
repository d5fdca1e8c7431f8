/*
 * Turns each width change, whether from setWidth or from setFrame, into a fresh width constraint
 * that replaces the one before.
 */
#include "Components/WidthResizingView.h"

namespace brivant {

std::shared_ptr<WidthResizingView> WidthResizingView::create(const ui::Rect& frame) {
    return std::make_shared<WidthResizingView>(frame);
}

void WidthResizingView::setWidth(double width) {
    width_ = width;
    updateWidthConstraint();
}

void WidthResizingView::setFrame(const ui::Rect& frame) {
    View::setFrame(frame);
    if (!shouldUpdateFrameWhenSettingWidth_) {
        width_ = frame.width();
        updateWidthConstraint();
    }
}

void WidthResizingView::updateWidthConstraint() {
    if (auto current = widthConstraint_.lock()) {
        // The old constraint goes first, so two widths are never active together.
        current->setActive(false);
    }
    auto constraint = widthAnchor().constraintEqualToConstant(width_);
    constraint->setPriority(999);
    widthConstraint_ = constraint;
    constraint->setActive(true);
    if (shouldUpdateFrameWhenSettingWidth_) {
        double height = systemLayoutSizeFitting(layoutFittingCompressedSize).height;
        // The flag is set here, so setFrame skips its width branch and the two methods do not call
        // each other endlessly.
        setFrame(ui::Rect(0, 0, width_, height));
    }
}

} // namespace brivant
