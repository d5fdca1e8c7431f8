#include "foundation/URL.h"
#include "foundation/URLComponents.h"

#include <gtest/gtest.h>

namespace {

using fnd::URL;
using fnd::URLComponents;
using fnd::URLQueryItem;
using Items = std::vector<URLQueryItem>;

TEST(URLComponentsQueryItems, HostileValuesAreEncodedStrictlyAndReadBackWhole) {
    struct Case {
        const char* value;
        const char* encoded;
    } cases[] = {
        {"a&b=c", "a%26b%3Dc"},
        {"1+1", "1%2B1"},
        {"\xC3\xBC", "%C3%BC"},
        {"%", "%25"},
        {"a b/c?d#e", "a%20b%2Fc%3Fd%23e"},
        {"~-._", "~-._"},
    };
    for (const auto& c : cases) {
        URLComponents components;
        components.setScheme("https");
        components.setHost("example.com");
        components.setPath("/p");
        Items items{{"q", c.value}, {c.value, "name"}, {"flag", std::nullopt}, {"empty", ""}};
        components.setQueryItems(items);

        std::string expected =
            std::string("https://example.com/p?q=") + c.encoded + "&" + c.encoded + "=name&flag&empty=";
        EXPECT_EQ(components.string(), expected) << c.value;
        auto url = components.url();
        ASSERT_TRUE(url) << c.value;
        auto reread = URLComponents::fromURL(*url, false);
        EXPECT_EQ(reread.queryItems(), items) << c.value;
    }
}

TEST(URLComponentsQueryItems, ReadInOrderWithAbsentAndEmptyValuesApart) {
    auto components = URLComponents::parse("x://h/p?a=1&b&c=&a=2&d=x=y&e=%26%3D+&&sessionValues[tags][]=t");
    ASSERT_TRUE(components);
    Items expected{{"a", "1"},   {"b", std::nullopt}, {"c", ""},          {"a", "2"},
                   {"d", "x=y"}, {"e", "&=+"},        {"", std::nullopt}, {"sessionValues[tags][]", "t"}};
    EXPECT_EQ(components->queryItems(), expected);
    EXPECT_EQ(components->query(), "a=1&b&c=&a=2&d=x=y&e=&=+&&sessionValues[tags][]=t");

    EXPECT_EQ(URLComponents::parse("x://h/p")->queryItems(), std::nullopt);
    EXPECT_EQ(URLComponents::parse("x://h/p?")->queryItems(), Items{});

    URLComponents cleared = *URLComponents::parse("x://h/p?a=1");
    cleared.setQueryItems(std::nullopt);
    EXPECT_EQ(cleared.string(), "x://h/p");
    cleared.setQueryItems(Items{});
    EXPECT_EQ(cleared.string(), "x://h/p?");
}

TEST(URLComponentsBuilding, SettersEncodeWithTheirComponentSets) {
    URLComponents components;
    components.setScheme("https");
    components.setUser("a:b@c");
    components.setPassword("p/w");
    components.setHost("h\xC3\xB6st");
    components.setPort(8080);
    components.setPath("/a b/c?d;e");
    components.setQuery("x=1&y=a b#");
    components.setFragment("f g#h?");
    EXPECT_EQ(components.string(), "https://a%3Ab%40c:p%2Fw@h%C3%B6st:8080/a%20b/c%3Fd%3Be?x=1&y=a%20b%23#f%20g%23h?");
    EXPECT_EQ(components.user(), "a:b@c");
    EXPECT_EQ(components.password(), "p/w");
    EXPECT_EQ(components.host(), "h\xC3\xB6st");
    EXPECT_EQ(components.path(), "/a b/c?d;e");
    EXPECT_EQ(components.query(), "x=1&y=a b#");
    EXPECT_EQ(components.fragment(), "f g#h?");

    URLComponents literal;
    literal.setScheme("http");
    literal.setHost("::1");
    EXPECT_EQ(literal.string(), "http://[::1]");
    EXPECT_EQ(literal.url()->host(), "::1");
}

TEST(URLComponentsBuilding, ComponentsThatFormNoURL) {
    struct Case {
        const char* name;
        void (*change)(URLComponents&);
    } cases[] = {
        {"path without leading slash after host", [](URLComponents& c) { c.setPath("a"); }},
        {"path starting // without authority",
         [](URLComponents& c) {
             c.setHost(std::nullopt);
             c.setPath("//a");
         }},
        {"scheme starting with a digit", [](URLComponents& c) { c.setScheme("1x"); }},
        {"scheme with a slash", [](URLComponents& c) { c.setScheme("a/b"); }},
        {"negative port", [](URLComponents& c) { c.setPort(-1); }},
        {"host with a bracket", [](URLComponents& c) { c.setHost("a[b"); }},
    };
    for (const auto& c : cases) {
        URLComponents components = *URLComponents::parse("https://h/p");
        c.change(components);
        EXPECT_EQ(components.string(), std::nullopt) << c.name;
        EXPECT_EQ(components.url(), std::nullopt) << c.name;
    }
    EXPECT_EQ(URLComponents().string(), "");
    EXPECT_EQ(URLComponents().url(), std::nullopt);
}

TEST(URLComponentsBuilding, LinkRewrittenToADownloadURL) {
    auto link = URLComponents::parse("brivant://dev.local:8080/p?app_id=7&authorization=a%26b%3Dc%2B1&server_id=3");
    ASSERT_TRUE(link);
    URLComponents source;
    source.setScheme("http");
    source.setHost(link->host());
    source.setPort(link->port());
    source.setPath(link->path() + "/api/v1/apps/7.json");
    source.setQueryItems(Items{{"authorization", (*link->queryItems())[1].value}});
    EXPECT_EQ(source.string(), "http://dev.local:8080/p/api/v1/apps/7.json?authorization=a%26b%3Dc%2B1");
    EXPECT_EQ(source.url()->absoluteString(), *source.string());
}

TEST(URLComponentsFromURL, WithAndWithoutResolving) {
    auto relative = *URL::parse("b/c?x=1#f", *URL::parse("https://h:1/a/"));
    auto own = URLComponents::fromURL(relative, false);
    EXPECT_EQ(own.scheme(), std::nullopt);
    EXPECT_EQ(own.host(), std::nullopt);
    EXPECT_EQ(own.path(), "b/c");
    EXPECT_EQ(own.string(), "b/c?x=1#f");

    auto resolved = URLComponents::fromURL(relative, true);
    EXPECT_EQ(resolved.scheme(), "https");
    EXPECT_EQ(resolved.host(), "h");
    EXPECT_EQ(resolved.port(), 1);
    EXPECT_EQ(resolved.path(), "/a/b/c");
    EXPECT_EQ(resolved.string(), "https://h:1/a/b/c?x=1#f");

    auto empty = URLComponents::parse("http:///x");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->host(), "");
    EXPECT_EQ(URLComponents::parse("x://h/{id}"), std::nullopt);
}

} // namespace
