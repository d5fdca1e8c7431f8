/*
 * Formats postal addresses and compares the text: street, then postal code before city, then
 * country, each on its own line. Missing parts leave neither a blank line nor a stray space, and
 * subLocality, state and isoCountryCode do not appear even when set.
 */
#include "foundation/PostalAddressFormatter.h"

#include <gtest/gtest.h>

namespace {

TEST(PostalAddressFormatter, MailingStyleLeavesEmptyPartsOut) {
    fnd::PostalAddress full{.street = "1 Main Street",
                            .subLocality = "Old Town",
                            .city = "Springfield",
                            .state = "IL",
                            .postalCode = "62701",
                            .country = "United States",
                            .isoCountryCode = "US"};
    const std::pair<fnd::PostalAddress, std::string> cases[] = {
        {full, "1 Main Street\n62701 Springfield\nUnited States"},
        {{.city = "Springfield", .country = "United States"}, "Springfield\nUnited States"},
        {{.street = "1 Main Street", .postalCode = "62701"}, "1 Main Street\n62701"},
        {{.country = "France", .isoCountryCode = "FR"}, "France"},
        {{}, ""},
    };
    for (const auto& [address, text] : cases) {
        EXPECT_EQ(fnd::PostalAddressFormatter::string(address), text);
    }
}

} // namespace
