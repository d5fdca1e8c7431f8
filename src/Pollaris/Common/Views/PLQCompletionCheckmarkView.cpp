/*
 * Draws a white tick on a round badge filled with the tint colour, and reveals the tick by moving
 * the stroke end of one shape layer. The constructor builds the path once from the given
 * dimension. Both setAnimationPoint overloads move the stroke end and record the point, while the
 * tint and layout overrides keep the fill and the layer's frame in step with the view.
 */
#include "Pollaris/Common/Views/PLQCompletionCheckmarkView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Exception.h"

namespace pollaris {

std::shared_ptr<PLQCompletionCheckmarkView> PLQCompletionCheckmarkView::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

std::shared_ptr<PLQCompletionCheckmarkView> PLQCompletionCheckmarkView::create(double dimension) {
    return std::make_shared<PLQCompletionCheckmarkView>(dimension);
}

PLQCompletionCheckmarkView::PLQCompletionCheckmarkView(double d) : tickViewSize_(d) {
    layer()->setCornerRadius(d * 0.5);
    setBackgroundColor(tintColor());

    auto path = ui::BezierPath::create();
    path->moveTo({0.27 * d, 0.52 * d});
    path->addLineTo({0.42 * d, 0.68 * d});
    path->addLineTo({0.68 * d, 0.32 * d});

    shapeLayer_ = ui::ShapeLayer::create();
    shapeLayer_->setPath(path);
    shapeLayer_->setLineWidth(0.1 * d);
    shapeLayer_->setLineCap(ui::LineCap::round);
    shapeLayer_->setLineJoin(ui::LineJoin::round);
    shapeLayer_->setStrokeColor(ui::Color::white());
    shapeLayer_->setBackgroundColor(ui::Color::clear());
    shapeLayer_->setFillColor(std::nullopt);
    shapeLayer_->setFrame(layer()->bounds());
    layer()->addSublayer(shapeLayer_);
    setTranslatesAutoresizingMaskIntoConstraints(false);

    setIsAccessibilityElement(true);
    setAccessibilityTraits(accessibilityTraits() | ui::AccessibilityTraits::image);
    setAccessibilityLabel(PLQLocalizedString("AX_COMPLETION_ILLUSTRATION"));
}

void PLQCompletionCheckmarkView::tintColorDidChange() {
    View::tintColorDidChange();
    setBackgroundColor(tintColor());
}

void PLQCompletionCheckmarkView::layoutSubviews() {
    View::layoutSubviews();
    shapeLayer_->setFrame(layer()->bounds());
}

void PLQCompletionCheckmarkView::setAnimationPoint(double point) {
    shapeLayer_->setStrokeEnd(point);
    animationPoint_ = point;
}

void PLQCompletionCheckmarkView::setAnimationPoint(double point, bool animated) {
    (void)animated;
    auto animation = ui::BasicAnimation::create("strokeEnd");
    // Starting from the presentation layer's value lets a call made during a running animation go
    // on from what is on screen.
    animation->fromValue = shapeLayer_->presentation()->value("strokeEnd");
    animation->toValue = point;
    animation->duration = 0.3;
    animation->timingFunction = ui::TimingFunction(0.18074, 0.0, 0.57796, 0.9182);
    animation->fillMode = ui::FillMode::both;
    animationPoint_ = point;
    // The layer itself gets the final value too, so the tick stays at the new point once the
    // animation is gone.
    shapeLayer_->setStrokeEnd(point);
    shapeLayer_->addAnimation(animation, "strokeEnd");
}

} // namespace pollaris
