/*
 * Checks how a URL is reduced to an origin of scheme, host and port, and how a session decides by
 * origin which URLs it trusts. The session's trust comes from two sources, its environment and a
 * list of origins, which the test adds and removes separately.
 */
#include "Session/TrustedOrigins.h"

#include "Session/Session.h"
#include "SessionFakes.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using brivant::Origin;

namespace {

// Dereferences without a check, so it is only for texts that parse.
fnd::URL url(const char* text) {
    return *fnd::URL::parse(text);
}

TEST(Origin, IsSchemeHostAndEffectivePort) {
    // Scheme and host are lowered, the missing port becomes 443 for https, and path and query are
    // dropped.
    EXPECT_EQ(Origin::of(url("HTTPS://Api.Example.com/a?b")), (Origin{"https", "api.example.com", 443}));
    EXPECT_EQ(Origin::of(url("https://api.example.com:443/")), Origin::of(url("https://api.example.com")));
    EXPECT_NE(Origin::of(url("http://api.example.com/")), Origin::of(url("https://api.example.com/")));
    EXPECT_NE(Origin::of(url("http://127.0.0.1:8080/")), Origin::of(url("http://127.0.0.1:8081/")));
    EXPECT_EQ(Origin::of(url("relative/path")), std::nullopt);
    EXPECT_EQ(Origin::of(url("file:///tmp/a")), std::nullopt);
}

TEST(SessionTrustedOrigins, TheEnvironmentAndTheListedOriginsAreTrustedAndChildrenKeepThem) {
    testsupport::TempDirectory directory;
    auto session = testsupport::makeSession(fnd::FileManager::create(directory.path()),
                                            testsupport::server("https://a.example/v1/"));
    EXPECT_TRUE(session->trustsOrigin(url("https://a.example/other/path")));
    // The whole host must match; beginning with a trusted host is not enough.
    EXPECT_FALSE(session->trustsOrigin(url("https://a.example.evil.com/")));
    EXPECT_FALSE(session->trustsOrigin(url("https://b.example/")));

    brivant::TrustedOrigins origins;
    origins.insert(url("https://b.example/cdn/"));
    // Has no host and so no origin; the valid entry beside it must keep working.
    origins.insert(url("relative/without/host"));
    session->setTrustedOrigins(origins);
    EXPECT_TRUE(session->trustsOrigin(url("https://B.example:443/x")));
    EXPECT_FALSE(session->trustsOrigin(url("http://b.example/x")));

    auto child = session->copyForChild();
    EXPECT_TRUE(child->trustsOrigin(url("https://b.example/x")));
    // a.example was trusted through the environment alone, so its trust ends here.
    session->setEnvironment(std::nullopt);
    EXPECT_FALSE(session->trustsOrigin(url("https://a.example/")));
}

} // namespace
