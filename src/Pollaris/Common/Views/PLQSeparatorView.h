#pragma once

#include "ui/View.h"

#include <memory>

namespace pollaris {

// A dashed vertical line in the tint colour: 2 points wide, centred 1 point from the left edge, the full height.
class PLQSeparatorView : public fnd::Subclass<PLQSeparatorView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQSeparatorView>& builder) { builder.name("PLQSeparatorView"); }
    explicit PLQSeparatorView(const ui::Rect& frame = {});

    void tintColorDidChange() override;
    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
};

} // namespace pollaris
