#pragma once

#include "ui/Label.h"

#include <memory>

namespace pollaris {

// A small grey pill of caption text, inset 6 points at the sides and 4 at the top and bottom. Its font is fixed at
// creation: it does not follow text-size changes.
class PLQTagLabel : public fnd::Subclass<PLQTagLabel, ui::Label> {
public:
    static void describe(fnd::ClassBuilder<PLQTagLabel>& builder) { builder.name("PLQTagLabel"); }
    static std::shared_ptr<PLQTagLabel> create();
    PLQTagLabel();

    static constexpr ui::EdgeInsets textInsets{4, 6, 4, 6};

    void drawText(ui::GraphicsContext& context, const ui::Rect& rect) override;
    // The text's own rectangle grown by the insets, its lines wrapped inside them; every measure of the label
    // (intrinsic size, at a width, size that fits) goes through it.
    ui::Rect textRect(const ui::Rect& bounds, int lines) const override;
};

} // namespace pollaris
