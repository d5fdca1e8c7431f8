#pragma once

#include "ui/AttributedString.h"

#include <optional>
#include <string>

namespace pollaris {

// What an error line under an answer input shows: the template warning symbol (taking the label's colour), a space
// and the part of the message before its first ":". No message shows the "RANGE_ALERT_TITLE" text.
ui::AttributedString PLQErrorLineText(const std::optional<std::string>& message);

} // namespace pollaris
