/*
 * Draws a tinted disc with a white mark on a shape layer, and reveals the mark by moving the
 * layer's stroke end. The factory constructs the view and then runs the initialiser, which has to
 * come first because layout and the animation call both dereference the shape layer it creates.
 * The path is built once from the given length, while later layout passes move only the layer's
 * frame.
 */
#include "Steps/Completion/CompletionView.h"

#include "Configuration/Localizations.h"
#include "ui/Accessibility.h"
#include "ui/BezierPath.h"
#include "ui/LayerAnimation.h"

namespace brivant {

std::shared_ptr<CompletionView> CompletionView::create(IconType iconType, double length) {
    auto view = std::make_shared<CompletionView>();
    view->init_CompletionView(iconType, length);
    return view;
}

void CompletionView::init_CompletionView(IconType iconType, double length) {
    length_ = length;
    animationPoint_ = 0;
    shapeLayer_ = ui::ShapeLayer::create();
    // Half the side as radius makes a circle while the view is laid out at its intrinsic square:
    // 40 for a length of 80.
    layer()->setCornerRadius(0.5 * length);
    setBackgroundColor(tintColor());

    // Points are fractions of the side, so the mark scales with the badge: for 80 the check runs
    // from (21.6, 41.6) through (33.6, 54.4) to (54.4, 25.6).
    const double l = length;
    auto path = ui::BezierPath::create();
    path->lineCapStyle = ui::LineCap::round;
    if (iconType == IconType::success) {
        path->moveTo({0.27 * l, 0.52 * l});
        path->addLineTo({0.42 * l, 0.68 * l});
        path->addLineTo({0.68 * l, 0.32 * l});
    } else {
        path->moveTo({0.5 * l, 0.25 * l});
        path->addLineTo({0.5 * l, 0.55 * l});
        // A segment of no length: the round cap draws it as the dot.
        path->moveTo({0.5 * l, 0.75 * l});
        path->addLineTo({0.5 * l, 0.75 * l});
    }
    shapeLayer_->setPath(path);
    shapeLayer_->setLineWidth(0.1 * l);
    shapeLayer_->setLineCap(ui::LineCap::round);
    shapeLayer_->setLineJoin(ui::LineJoin::round);
    shapeLayer_->setFrame(layer()->bounds());
    shapeLayer_->setStrokeColor(ui::Color::white());
    shapeLayer_->setBackgroundColor(ui::Color::clear());
    shapeLayer_->setFillColor(std::nullopt);
    layer()->addSublayer(shapeLayer_);

    setTranslatesAutoresizingMaskIntoConstraints(false);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(accessibilityTraits() | ui::AccessibilityTraits::image);
    setAccessibilityLabel(localizations::completion::checkboxAccessibility());
}

void CompletionView::setAnimationPoint(double point, bool animated) {
    if (!animated) {
        shapeLayer_->setStrokeEnd(point);
        animationPoint_ = point;
        return;
    }
    auto animation = ui::BasicAnimation::create("strokeEnd");
    animation->timingFunction = ui::TimingFunction(ui::TimingFunction::Name::easeInEaseOut);
    animation->fillMode = ui::FillMode::both;
    // Starting from the presented value lets a call made during a running animation go on from
    // there without a jump.
    if (auto presented = std::dynamic_pointer_cast<ui::ShapeLayer>(shapeLayer_->presentation())) {
        animation->fromValue = presented->strokeEnd();
    }
    animation->toValue = point;
    animation->duration = 0.3;
    animationPoint_ = point;
    // The layer's own value must be set too, since an animation changes only what is shown while
    // it runs.
    shapeLayer_->setStrokeEnd(point);
    shapeLayer_->addAnimation(animation, "strokeEnd");
}

void CompletionView::layoutSubviews() {
    Subclass::layoutSubviews();
    shapeLayer_->setFrame(layer()->bounds());
}

void CompletionView::tintColorDidChange() {
    Subclass::tintColorDidChange();
    setBackgroundColor(tintColor());
}

} // namespace brivant
