#pragma once

#include "ui/AttributedString.h"
#include "ui/SymbolConfiguration.h"

#include <optional>
#include <string>

namespace pollaris {

// The error line under an answer input: a warning symbol drawn in the label's colour, then the message up to its
// first ":" (none shows the "RANGE_ALERT_TITLE" text).
ui::AttributedString PLQErrorLineText(const std::optional<std::string>& message, const std::string& symbolName,
                                      const ui::SymbolConfiguration& configuration);

} // namespace pollaris
