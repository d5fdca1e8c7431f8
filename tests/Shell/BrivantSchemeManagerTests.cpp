/*
 * Checks how an app link is turned into the address of an app definition to download. Each row
 * gives a link, the expected address and the expected server id, and parse must either give a
 * remote source with both or refuse the link.
 */
#include "Shell/BrivantSchemeManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using brivant::AppConfigurationContext;

TEST(SchemeManager, LinksBecomeDefinitionDownloads) {
    // Links to dev.local get plain http and port 3000, unless they name a port such as 8080
    // themselves. Other hosts get https whatever the link's own scheme is.
    const brivant::BrivantSchemeManager manager("v3", "dev.local", 3000);
    // An empty url means the link is refused. An empty serverId alone does not: a server_id that
    // is no number or is too large is dropped and the link still works.
    struct Case {
        const char* link;
        std::optional<std::string> url;
        std::optional<std::int64_t> serverId;
    };
    // The first of two app_id values wins, and authorization may be empty but needs its "=". The
    // app id is judged after decoding: "a%2Fb" is refused for its slash, as are "." and "..",
    // while "..%2E." is four dots, an ordinary name. The authorization keeps its encoding, so
    // "a%2Bb" is passed on unchanged.
    const Case cases[] = {
        {"bvapp://host.example/p?app_id=7&authorization=a%2Bb&server_id=3",
         "https://host.example/p/api/v3/apps/7.json?authorization=a%2Bb", 3},
        {"https://host.example:444?app_id=7&authorization=k",
         "https://host.example:444/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"bvapp://dev.local/p?app_id=7&authorization=k", "http://dev.local:3000/p/api/v3/apps/7.json?authorization=k",
         std::nullopt},
        {"bvapp://dev.local:8080/p?app_id=7&authorization=k",
         "http://dev.local:8080/p/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"x://h/p?app_id=7&authorization=k&server_id=x3", "https://h/p/api/v3/apps/7.json?authorization=k",
         std::nullopt},
        {"x://h/p?app_id=7&authorization=k&server_id=", "https://h/p/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"x://h/p?app_id=7&authorization=k&server_id=+12", "https://h/p/api/v3/apps/7.json?authorization=k", 12},
        {"x://h/p?app_id=7&authorization=k&server_id=-2", "https://h/p/api/v3/apps/7.json?authorization=k", -2},
        {"x://h/p?app_id=7&authorization=k&server_id=99999999999999999999",
         "https://h/p/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"x://h/p?app_id=7&authorization=", "https://h/p/api/v3/apps/7.json?authorization=", std::nullopt},
        {"x://h/p?app_id=7&app_id=8&authorization=k", "https://h/p/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"x://h/p?app_id=&authorization=k", "https://h/p/api/v3/apps/.json?authorization=k", std::nullopt},
        {"x://h/p?app_id=7", std::nullopt, std::nullopt},
        {"x://h/p?app_id=7&authorization", std::nullopt, std::nullopt},
        {"x://h/p?authorization=k", std::nullopt, std::nullopt},
        {"x://h/p", std::nullopt, std::nullopt},
        {"x:/p?app_id=7&authorization=k", std::nullopt, std::nullopt},
        // The link's path is followed by one slash; the app identifier stays one name in the apps folder.
        {"x://h/p/?app_id=7&authorization=k", "https://h/p/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"x://h/?app_id=7&authorization=k", "https://h/api/v3/apps/7.json?authorization=k", std::nullopt},
        {"x://h/p?app_id=..%2E.&authorization=k", "https://h/p/api/v3/apps/.....json?authorization=k", std::nullopt},
        {"x://h/p?app_id=../../../other/path&authorization=k", std::nullopt, std::nullopt},
        {"x://h/p?app_id=a%2Fb&authorization=k", std::nullopt, std::nullopt},
        {"x://h/p?app_id=a%5Cb&authorization=k", std::nullopt, std::nullopt},
        {"x://h/p?app_id=..&authorization=k", std::nullopt, std::nullopt},
        {"x://h/p?app_id=.&authorization=k", std::nullopt, std::nullopt},
        {"x://h/p?app_id=a%00b&authorization=k", std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.link);
        // value() throws if the link is no URL at all, so even the rows to be refused must hold
        // links that parse.
        auto context = manager.parse(fnd::URL::parse(row.link).value());
        ASSERT_EQ(context.has_value(), row.url.has_value());
        // The check above has shown that a refusal was expected here, so there is nothing more to
        // compare.
        if (!context) {
            continue;
        }
        // get_if gives null when the context holds another kind of source, and the next check
        // stops the test before it is dereferenced.
        const auto* remote = std::get_if<AppConfigurationContext::Remote>(&context->source);
        ASSERT_NE(remote, nullptr);
        EXPECT_EQ(remote->url, *row.url);
        EXPECT_EQ(remote->serverId, row.serverId);
        EXPECT_FALSE(remote->modalWorkflowInfo);
    }
}
