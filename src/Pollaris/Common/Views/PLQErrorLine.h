#pragma once

#include "ui/AttributedString.h"
#include "ui/Color.h"
#include "ui/Label.h"
#include "ui/SymbolConfiguration.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The error line under an answer input: a warning symbol drawn in the label's colour, then the message up to its
// first ":" (none shows the "RANGE_ALERT_TITLE" text).
ui::AttributedString PLQErrorLineText(const std::optional<std::string>& message, const std::string& symbolName,
                                      const ui::SymbolConfiguration& configuration);

// The label of such a line, in the footnote style, on as many lines as the message needs; laid out by constraints.
std::shared_ptr<ui::Label> PLQMakeErrorLabel(const ui::Color& color);

} // namespace pollaris
