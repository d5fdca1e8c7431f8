#pragma once

#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <memory>

namespace pollaris {

// The round badge of the completion page, in the tint colour, whose white tick is drawn up to `animationPoint`.
class PLQCompletionCheckmarkView : public fnd::Subclass<PLQCompletionCheckmarkView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQCompletionCheckmarkView>& builder) {
        builder.name("PLQCompletionCheckmarkView");
    }
    // The badge needs its size: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQCompletionCheckmarkView> create();
    static std::shared_ptr<PLQCompletionCheckmarkView> create(double dimension);
    static std::shared_ptr<PLQCompletionCheckmarkView> createWithDefaultDimension() {
        return create(PLQStepContentIconImageViewDimension);
    }

    explicit PLQCompletionCheckmarkView(double dimension);

    double tickViewSize() const { return tickViewSize_; }
    const std::shared_ptr<ui::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
    double animationPoint() const { return animationPoint_; }
    void setAnimationPoint(double point);
    // Animates even when not asked to, as the completion page has always shown it.
    void setAnimationPoint(double point, bool animated);

    void tintColorDidChange() override;
    void layoutSubviews() override;
    ui::Size intrinsicContentSize() const override { return {tickViewSize_, tickViewSize_}; }
    ui::Size sizeThatFits(ui::Size) const override { return {tickViewSize_, tickViewSize_}; }

private:
    double tickViewSize_;
    std::shared_ptr<ui::ShapeLayer> shapeLayer_;
    double animationPoint_ = 0;
};

} // namespace pollaris
