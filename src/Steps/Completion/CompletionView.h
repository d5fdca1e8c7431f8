#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/Layer.h"
#include "ui/View.h"

#include <memory>

namespace brivant {

// Which mark the completion badge draws.
enum class IconType { success, failure };

// The round completion badge: a circle in the tint colour with a white check mark (success) or exclamation mark
// (failure), drawn in part or whole by its stroke end.
class CompletionView : public fnd::Subclass<CompletionView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<CompletionView>& builder) { builder.name("CompletionView"); }
    static std::shared_ptr<CompletionView> create(IconType iconType, double length);

    double length() const { return length_; }
    const std::shared_ptr<ui::ShapeLayer>& shapeLayer() const { return shapeLayer_; }
    double animationPoint() const { return animationPoint_; }
    // The drawn fraction of the mark; animated over 0.3 s from what is on screen now.
    virtual void setAnimationPoint(double point, bool animated);

    void layoutSubviews() override;
    ui::Size intrinsicContentSize() const override { return {length_, length_}; }
    ui::Size sizeThatFits(ui::Size) const override { return {length_, length_}; }
    void tintColorDidChange() override;

private:
    void init_CompletionView(IconType iconType, double length);

    double length_ = 0;
    std::shared_ptr<ui::ShapeLayer> shapeLayer_;
    double animationPoint_ = 0;
};

} // namespace brivant
