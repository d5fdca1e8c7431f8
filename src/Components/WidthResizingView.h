#pragma once

#include "ui/LayoutConstraint.h"
#include "ui/View.h"

#include <memory>

namespace brivant {

// A view whose width comes from a property: a width constraint at priority 999, kept in step with the property,
// and, unless told to size itself, with the frames it is given.
class WidthResizingView : public fnd::Subclass<WidthResizingView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<WidthResizingView>& builder) { builder.name("WidthResizingView"); }

    static std::shared_ptr<WidthResizingView> create(const ui::Rect& frame = {});
    WidthResizingView() = default;
    explicit WidthResizingView(const ui::Rect& frame) : Subclass(frame) {}

    // When set, a new width also sizes the frame (at the origin, as tall as the constraints need when compressed),
    // and frames set from outside no longer change the width.
    bool shouldUpdateFrameWhenSettingWidth() const { return shouldUpdateFrameWhenSettingWidth_; }
    void setShouldUpdateFrameWhenSettingWidth(bool update) { shouldUpdateFrameWhenSettingWidth_ = update; }

    double width() const { return width_; }
    void setWidth(double width);

    // The active width constraint; none before the first width is set.
    std::shared_ptr<ui::LayoutConstraint> widthConstraint() const { return widthConstraint_.lock(); }

    void setFrame(const ui::Rect& frame) override;

private:
    void updateWidthConstraint();

    bool shouldUpdateFrameWhenSettingWidth_ = false;
    // Active constraints are kept alive by the view that holds them.
    std::weak_ptr<ui::LayoutConstraint> widthConstraint_;
    double width_ = 320;
};

} // namespace brivant
