/*
 * Draws a ring from two layers on the same circular path: a grey background and, above it, a
 * stroke whose start point is animated to show the value. Setting a new value stores it at once
 * and starts the animation a little later, replacing the stroke layer each time. When the latest
 * animation ends, the stroke takes the ring colour, or disappears if the value is the empty one.
 * The fill effect is separate and is started by ringAnimation.
 */
#include "Pollaris/Common/Views/PLQRingView.h"

#include "dispatch/Queue.h"
#include "ui/LayerAnimation.h"

#include <numbers>

namespace pollaris {

std::shared_ptr<PLQRingView> PLQRingView::create() {
    auto view = std::make_shared<PLQRingView>();
    view->commonInit();
    return view;
}

void PLQRingView::commonInit() {
    // The colour is set before the layers are made, because createShapeLayer strokes with it.
    color_ = tintColor().withAlphaComponent(0.8);
    animationDuration_ = 1.25;
    value_ = emptyValue;
    backgroundLayer_ = createShapeLayer();
    backgroundLayer_->setBorderColor(color_);
    resetLayerColors();
    layer()->addSublayer(backgroundLayer_);
    // The disc is only made here; it joins the layers when ringAnimation inserts it.
    filledCircleLayer_ = filledCircleLayer();
    setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& guide = safeAreaLayoutGuide();
    ui::LayoutConstraint::activate({guide->widthAnchor().constraintEqualToConstant(dimension),
                                    guide->heightAnchor().constraintEqualToConstant(dimension)});
}

// A full turn that starts and ends at the top, with the angle falling from 3π/2 to -π/2. The
// visible part is the end of this path, so it grows clockwise from the top: at 0.25 the stroke
// starts at 0.75 and covers the quarter between the right side and the top.
std::shared_ptr<ui::BezierPath> PLQRingView::createPath() const {
    return ui::BezierPath::arc(ringCenter(), dimension / 2, 3 * std::numbers::pi / 2, -std::numbers::pi / 2, false);
}

std::shared_ptr<ui::ShapeLayer> PLQRingView::createShapeLayer() const {
    auto shape = ui::ShapeLayer::create();
    shape->setLineCap(ui::LineCap::round);
    shape->setPath(createPath());
    shape->setFillColor(ui::Color::clear());
    shape->setStrokeColor(color_);
    shape->setLineWidth(3);
    return shape;
}

std::shared_ptr<ui::ShapeLayer> PLQRingView::filledCircleLayer() const {
    auto disc = ui::ShapeLayer::create();
    disc->setPath(ui::BezierPath::roundedRect(bounds(), dimension / 2));
    disc->setFillColor(ui::Color::white());
    return disc;
}

void PLQRingView::resetLayerColors() {
    if (backgroundLayer_) {
        backgroundLayer_->setStrokeColor(ui::Color::systemGray3());
    }
    // There is no stroke layer before the first animation.
    if (circleLayer_) {
        circleLayer_->setStrokeColor(ui::Color::systemGray());
    }
}

void PLQRingView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    resetLayerColors();
}

void PLQRingView::setValue(double value) {
    if (value != value_) {
        // The old value is captured because value_ already holds the new one when the delayed call
        // runs. The weak pointer lets the view go away during the wait.
        double old = value_;
        value_ = value;
        std::weak_ptr<ui::View> weak = weak_from_this();
        dispatch::Queue::main().asyncAfter(dispatch::Seconds(0.1), [weak, old, value] {
            if (auto self = std::static_pointer_cast<PLQRingView>(weak.lock())) {
                self->animate(old, value);
            }
        });
        return;
    }
    // Reached only when the value is unchanged. It undoes what ringAnimation did, except at 1,
    // where the fill stays.
    if (value != 1) {
        backgroundLayer_->setFillColor(ui::Color::clear());
        filledCircleLayer_->removeFromSuperlayer();
    }
}

void PLQRingView::setValueWithColor(double value, std::optional<ui::Color> color) {
    if (color) {
        color_ = std::move(*color);
    }
    setValue(value);
}

void PLQRingView::fillRingWithDuration(double duration) {
    // The duration is kept and applies to later value changes too.
    animationDuration_ = duration;
    setValue(1);
}

void PLQRingView::animate(double oldValue, double newValue) {
    // The stroke runs from strokeStart to the end of the path, so a value v is shown by a start of
    // 1 - v: going from 0.25 to 0.75 moves the start from 0.75 to 0.25.
    double start = 1 - oldValue;
    // If an animation is attached, the position now on screen replaces the computed start, so an
    // interrupted ring does not jump. Finished animations stay attached as well, and those show
    // their end value.
    if (circleLayer_ && circleLayer_->animation("strokeStart")) {
        if (auto shown = circleLayer_->presentation()->value("strokeStart")) {
            start = std::get<double>(*shown);
        }
        circleLayer_->removeAllAnimations();
    }
    fnd::UUID identifier;
    transactionIdentifier_ = identifier;

    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::Transaction::begin();
    ui::Transaction::setCompletionBlock([weak, identifier] {
        auto self = std::static_pointer_cast<PLQRingView>(weak.lock());
        // A newer animation has stored another identifier, so the completion of an older one stops
        // here and neither recolours the ring nor tells the delegate.
        if (!self || self->transactionIdentifier_ != identifier) {
            return;
        }
        // The empty value is slightly above zero and would leave a speck of stroke at the top, so
        // the layer is taken out.
        if (self->value_ == emptyValue) {
            if (self->circleLayer_) {
                self->circleLayer_->removeFromSuperlayer();
            }
            return;
        }
        if (self->circleLayer_) {
            self->circleLayer_->setStrokeColor(self->color_);
        }
        // The comparison is exact: a fill to 0.999 does not tell the delegate.
        if (self->value_ == 1) {
            if (auto delegate = self->delegate()) {
                delegate->ringViewDidFinishFillAnimation();
            }
        }
    });
    if (circleLayer_) {
        circleLayer_->removeFromSuperlayer();
    }
    circleLayer_ = createShapeLayer();
    circleLayer_->setLineWidth(6);
    circleLayer_->setStrokeColor(ui::Color::systemGray());
    layer()->addSublayer(circleLayer_);
    auto stroke = ui::BasicAnimation::create("strokeStart");
    stroke->fromValue = start;
    stroke->toValue = 1 - newValue;
    stroke->beginTime = 0;
    stroke->duration = animationDuration_;
    stroke->timingFunction = ui::TimingFunction(ui::TimingFunction::Name::easeInEaseOut);
    // Together with staying attached after its end, this keeps the final position on screen.
    stroke->fillMode = ui::FillMode::both;
    stroke->isRemovedOnCompletion = false;
    circleLayer_->addAnimation(stroke, "strokeStart");
    // The model holds the end too, so that a drawing of the layer's model state shows the value.
    circleLayer_->setStrokeStart(1 - newValue);
    ui::Transaction::commit();
}

void PLQRingView::ringAnimation() {
    // The white disc goes between the two ring layers: it hides the newly filled background, which
    // shows as the disc shrinks, and leaves the value stroke uncovered.
    layer()->insertSublayerAbove(filledCircleLayer_, backgroundLayer_);
    backgroundLayer_->setFillColor(color_);
    auto shrink = ui::BasicAnimation::create("path");
    shrink->toValue =
        std::shared_ptr<const ui::BezierPath>(ui::BezierPath::roundedRect(ui::Rect(55, 55, 0, 0), dimension / 2));
    shrink->duration = 0.5;
    shrink->timingFunction = ui::TimingFunction(ui::TimingFunction::Name::easeOut);
    shrink->fillMode = ui::FillMode::both;
    shrink->isRemovedOnCompletion = false;
    filledCircleLayer_->addAnimation(shrink, "path");
}

void PLQRingView::setBackgroundLayerStrokeColor(ui::Color backgroundColor, ui::Color circleColor, double duration) {
    // The stroke layer may not exist yet and is then skipped. Its colour lasts only until the next
    // value animation, which makes a new grey layer.
    for (auto [shape, color] : {std::pair{backgroundLayer_, backgroundColor}, std::pair{circleLayer_, circleColor}}) {
        if (!shape) {
            continue;
        }
        ui::Transaction::begin();
        ui::Transaction::setAnimationDuration(duration);
        shape->setStrokeColor(color);
        ui::Transaction::commit();
    }
}

} // namespace pollaris
