#pragma once

#include "foundation/UUID.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <memory>
#include <optional>

namespace pollaris {

class PLQRingViewDelegate {
public:
    virtual ~PLQRingViewDelegate() = default;
    // A fill to 1 has finished.
    virtual void ringViewDidFinishFillAnimation() {}
};

// A 150-point ring whose drawn fraction animates between values; a fill to 1 tells the delegate once it is drawn.
// Value changes faster than their animations take only the latest one's completion and start from where the ring
// is on screen.
class PLQRingView : public fnd::Subclass<PLQRingView, ui::View> {
public:
    static constexpr double dimension = 150;
    static constexpr double emptyValue = 0.001;

    static void describe(fnd::ClassBuilder<PLQRingView>& builder) { builder.name("PLQRingView"); }
    static std::shared_ptr<PLQRingView> create();
    using Subclass::Subclass;

    double value() const { return value_; }
    // Animates 0.1 s later; the same value again clears a fill (nothing at 1).
    void setValue(double value);
    // A colour given becomes the ring colour first.
    void setValueWithColor(double value, std::optional<ui::Color> color);
    void fillRingWithDuration(double duration);
    void setBackgroundLayerStrokeColor(ui::Color backgroundColor, ui::Color circleColor, double duration);
    // The fill: a white disc that shrinks away over a background filled in the ring colour.
    void ringAnimation();
    void resetLayerColors();

    const ui::Color& color() const { return color_; }
    void setColor(ui::Color color) { color_ = std::move(color); }
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double duration) { animationDuration_ = duration; }
    std::shared_ptr<PLQRingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQRingViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<ui::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
    // None until the first value animation.
    const std::shared_ptr<ui::ShapeLayer>& circleLayer() const { return circleLayer_; }
    const std::shared_ptr<ui::ShapeLayer>& filledCircle() const { return filledCircleLayer_; }

    std::shared_ptr<ui::ShapeLayer> createShapeLayer() const;
    std::shared_ptr<ui::BezierPath> createPath() const;
    ui::Point ringCenter() const { return {dimension / 2, dimension / 2}; }
    std::shared_ptr<ui::ShapeLayer> filledCircleLayer() const;

    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void commonInit();
    void animate(double oldValue, double newValue);

    double value_ = emptyValue;
    ui::Color color_ = ui::Color::clear();
    double animationDuration_ = 1.25;
    std::weak_ptr<PLQRingViewDelegate> delegate_;
    std::shared_ptr<ui::ShapeLayer> backgroundLayer_;
    std::shared_ptr<ui::ShapeLayer> circleLayer_;
    std::shared_ptr<ui::ShapeLayer> filledCircleLayer_;
    fnd::UUID transactionIdentifier_;
};

} // namespace pollaris
