/*
 * Formats a postal address as lines of text, skipping whatever is empty.
 */
#include "foundation/PostalAddressFormatter.h"

#include <initializer_list>
#include <string_view>

namespace fnd {

namespace {
std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
    std::string text;
    for (auto part : parts) {
        if (!part.empty()) {
            text += text.empty() ? std::string(part) : std::string(separator) + std::string(part);
        }
    }
    return text;
}
} // namespace

std::string PostalAddressFormatter::string(const PostalAddress& address, Style) {
    // The inner call gives an empty text when both postal code and city are empty, and the outer
    // call then drops that line.
    return joined({address.street, joined({address.postalCode, address.city}, " "), address.country}, "\n");
}

} // namespace fnd
