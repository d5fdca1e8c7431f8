#include "Pollaris/Common/Views/PLQErrorLine.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "ui/Image.h"

namespace pollaris {

namespace {
constexpr double errorLineSymbolPointSize = 12;
}

ui::AttributedString PLQErrorLineText(const std::optional<std::string>& message) {
    std::string text = message ? *message : PLQLocalizedString("RANGE_ALERT_TITLE");
    if (auto colon = text.find(':'); colon != std::string::npos) {
        text.resize(colon);
    }
    auto symbol = ui::Image::systemNamed(
        "exclamationmark.circle", ui::SymbolConfiguration::withPointSize(
                                      errorLineSymbolPointSize, ui::FontWeight::regular, ui::SymbolScale::medium));
    ui::AttributedString shown(" " + text);
    if (symbol) {
        shown.insert(ui::AttributedString::withAttachment(
                         {symbol->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate), ui::Rect()}),
                     0);
    }
    return shown;
}

} // namespace pollaris
