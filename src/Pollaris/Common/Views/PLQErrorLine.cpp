/*
 * Builds the text and the label of the error line shown under an answer input. The text function
 * can be used again for each new message, while the label function sets up the look and wrapping
 * once.
 */
#include "Pollaris/Common/Views/PLQErrorLine.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "ui/Image.h"

namespace pollaris {

ui::AttributedString PLQErrorLineText(const std::optional<std::string>& message, const std::string& symbolName,
                                      const ui::SymbolConfiguration& configuration) {
    std::string text = message ? *message : PLQLocalizedString("RANGE_ALERT_TITLE");
    // Cuts the message before its first colon: "Out of range: 1 to 5" shows as "Out of range".
    if (auto colon = text.find(':'); colon != std::string::npos) {
        text.resize(colon);
    }
    ui::AttributedString shown(" " + text);
    // Inserted at position 0, so the symbol stands before the leading space that separates it from
    // the message. If no symbol is found, the space and message are shown alone.
    if (auto symbol = ui::Image::systemNamed(symbolName, configuration)) {
        shown.insert(ui::AttributedString::withAttachment(
                         {symbol->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate), ui::Rect()}),
                     0);
    }
    return shown;
}

std::shared_ptr<ui::Label> PLQMakeErrorLabel(const ui::Color& color) {
    auto label = ui::Label::create();
    label->setTextColor(color);
    label->setFont(ui::Font::preferredFont(ui::TextStyle::footnote));
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // As tall as its text: the field it sits under takes any height to spare, whatever order the layout solved in.
    label->setContentHuggingPriority(ui::LayoutPriority(251), ui::LayoutAxis::vertical);
    return label;
}

} // namespace pollaris
