/*
 * Draws a dashed vertical line in the tint colour and repaints it when the tint changes.
 */
#include "Pollaris/Common/Views/PLQSeparatorView.h"

#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"

namespace pollaris {

PLQSeparatorView::PLQSeparatorView(const ui::Rect& frame) : Subclass(frame) {
    // Only the dashes are painted, so what lies behind has to show through.
    setOpaque(false);
}

void PLQSeparatorView::tintColorDidChange() {
    View::tintColorDidChange();
    setNeedsDisplay();
}

void PLQSeparatorView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    (void)rect;
    context.saveGState();
    ui::BezierPath path;
    path.moveTo({1, 0});
    path.addLineTo({1, bounds().height()});
    context.setLineWidth(2);
    // At a height of 20 the dashes cover 0–4, 8–12 and 16–20.
    context.setLineDash(0, {4, 4});
    context.setStrokeColor(tintColor());
    context.strokePath(path);
    context.restoreGState();
}

} // namespace pollaris
