/*
 * A multi-line label that keeps a margin around its text by measuring and drawing with the same
 * insets.
 */
#include "Pollaris/Common/Views/PLQTagLabel.h"

#include <algorithm>

namespace pollaris {

std::shared_ptr<PLQTagLabel> PLQTagLabel::create() {
    return std::make_shared<PLQTagLabel>();
}

PLQTagLabel::PLQTagLabel() : Subclass(ui::Rect()) {
    setNumberOfLines(0);
    // Keeps the background inside the rounded corners.
    setClipsToBounds(true);
    layer()->setCornerRadius(2);
    setFont(ui::Font::fromDescriptor(
        ui::FontDescriptor::preferred(ui::TextStyle::caption2).withSymbolicTraits({.bold = true}), 0));
    setTextColor(ui::Color::systemGray());
    setBackgroundColor(ui::Color::tertiarySystemGroupedBackground());
}

void PLQTagLabel::drawText(ui::GraphicsContext& context, const ui::Rect& rect) {
    Label::drawText(context, rect.inset(textInsets));
}

ui::Rect PLQTagLabel::textRect(const ui::Rect& bounds, int lines) const {
    // A pill narrower than its insets still wraps its text at some width rather than not at all.
    ui::Rect inner = bounds.inset(textInsets);
    // At 10 points wide the side insets would leave -2, so 1 is used.
    inner.size.width = std::max(inner.width(), 1.0);
    inner.size.height = std::max(inner.height(), 1.0);
    auto text = Label::textRect(inner, lines);
    // The insets taken off before measuring are added back: text of 40 by 14 gives 52 by 22.
    return {bounds.origin,
            {text.width() + textInsets.left + textInsets.right, text.height() + textInsets.top + textInsets.bottom}};
}

} // namespace pollaris
