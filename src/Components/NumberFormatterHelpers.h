#pragma once

#include "foundation/NumberFormatter.h"

#include <optional>
#include <string>

namespace brivant {

// No text for no number (rather than the formatter's text for zero or its nil symbol).
std::optional<std::string> stringFrom(const fnd::NumberFormatter& formatter, std::optional<double> number);

} // namespace brivant
