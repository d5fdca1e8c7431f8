#pragma once

#include "foundation/PostalAddress.h"

#include <string>

namespace fnd {

// Writes postal addresses as text.
class PostalAddressFormatter {
public:
    enum class Style { mailingAddress };

    // Mailing style: the street, then the postal code and the city, then the country, one per line; empty parts
    // and the lines they leave empty are left out.
    static std::string string(const PostalAddress& address, Style style = Style::mailingAddress);
};

} // namespace fnd
