#include "Pollaris/Common/Views/PLQTagLabel.h"

namespace pollaris {

std::shared_ptr<PLQTagLabel> PLQTagLabel::create() {
    return std::make_shared<PLQTagLabel>();
}

PLQTagLabel::PLQTagLabel() : Subclass(ui::Rect()) {
    setNumberOfLines(0);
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

ui::Size PLQTagLabel::intrinsicContentSize() const {
    auto size = Label::intrinsicContentSize();
    return {size.width + textInsets.left + textInsets.right, size.height + textInsets.top + textInsets.bottom};
}

} // namespace pollaris
