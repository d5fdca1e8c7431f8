/*
 * Formats an optional number; an absent one gives no text and never reaches the formatter.
 */
#include "Components/NumberFormatterHelpers.h"

namespace brivant {

std::optional<std::string> stringFrom(const fnd::NumberFormatter& formatter, std::optional<double> number) {
    if (!number) {
        return std::nullopt;
    }
    return formatter.string(*number);
}

} // namespace brivant
