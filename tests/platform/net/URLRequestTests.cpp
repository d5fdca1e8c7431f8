/*
 * Checks the values a new request starts with and how its header fields are replaced and looked
 * up.
 */
#include "net/URLRequest.h"

#include <gtest/gtest.h>

TEST(URLRequest, DefaultsAreGetSixtySecondsAndProtocolPolicy) {
    net::URLRequest request(*fnd::URL::parse("https://example.org/a?b=c"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), std::chrono::seconds(60));
    EXPECT_EQ(request.cachePolicy(), net::URLRequestCachePolicy::useProtocolCachePolicy);
    EXPECT_FALSE(request.httpBody());
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());
}

TEST(URLRequest, HeaderFieldsAreReplacedAsAWholeAndReadWithoutLetterCase) {
    net::URLRequest request(*fnd::URL::parse("https://example.org/"));
    request.setAllHTTPHeaderFields({{"Accept", "text/plain"}, {"X-Old", "1"}});
    // The second call replaces the whole set, so both fields of the first are gone afterwards.
    request.setAllHTTPHeaderFields({{"Content-Type", "application/json"}});
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 1u);
    EXPECT_EQ(request.valueForHTTPHeaderField("content-type"), "application/json");
    EXPECT_FALSE(request.valueForHTTPHeaderField("Accept"));
    // Names equal but for letter case name one field.
    request.setAllHTTPHeaderFields({{"Authorization", "a"}, {"authorization", "b"}});
    // The two spellings collapse into one entry; which of the two values survives is left open
    // here.
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 1u);
}
