/*
 * Gives a map placemark its title: the place's own name if set, otherwise the formatted postal
 * address with line breaks folded away.
 */
#include "geo/Annotation.h"

#include "foundation/PostalAddressFormatter.h"

namespace geo {

std::optional<std::string> MapPlacemark::title() const {
    if (placemark_.name) {
        return placemark_.name;
    }
    if (!placemark_.postalAddress) {
        return std::nullopt;
    }
    std::string line;
    for (char c : fnd::PostalAddressFormatter::string(*placemark_.postalAddress)) {
        // "A\nB" becomes "A, B".
        line += c == '\n' ? std::string(", ") : std::string(1, c);
    }
    return line.empty() ? std::nullopt : std::optional(line);
}

} // namespace geo
