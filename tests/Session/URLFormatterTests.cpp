/*
 * Checks how placeholders such as {list.id} are filled into URL templates and how the outcome is
 * joined to a base. There are two routes, URLFormatter::parse and the provider's resolveURL, and
 * both read their values from the fixture's provider. The fixture gives both the same base at
 * first, so where results differ the route is the reason. An empty result means that the template
 * gives no URL.
 */
#include "Session/URLFormatter.h"
#include "TableContentProvider.h"
#include "foundation/SecretValues.h"

#include <gtest/gtest.h>

using brivant::URLFormatter;
using brivant::URLTemplateText;

namespace {

class URLTemplates : public ::testing::Test {
protected:
    URLTemplates() {
        provider.store("list", fnd::Any::Map{{"id", 42}});
        // The address exists but is a map without text, which makes it a placeholder that is found
        // and still can't be filled.
        provider.store("user", fnd::Any::Map{{"id", 7}, {"address", fnd::Any::Map{}}});
        // Most of these values carry a piece of URL syntax, such as a slash, a query separator, a
        // user part or an escape, which must lose its meaning once filled in.
        provider.store("h", fnd::Any::Map{{"up", "../admin"},
                                          {"query", "a&b=c"},
                                          {"url", "http://evil.example"},
                                          {"space", "x y"},
                                          {"umlaut", "ü"},
                                          {"escaped", "50%25"},
                                          {"dots", ".."},
                                          {"at", "user@evil.example"},
                                          {"host", ".evil.example"},
                                          {"brace", "{user.id}"},
                                          {"v", "v"},
                                          {"port", "8443"}});
        provider.baseURL = base;
    }

    // Compares as text, so that a table row can hold either the expected URL or nothing.
    static std::optional<std::string> text(const std::optional<fnd::URL>& url) {
        return url ? std::optional(url->absoluteString()) : std::nullopt;
    }

    fnd::URL base = *fnd::URL::parse("https://api.example.com/v1/");
    URLFormatter formatter;
    testsupport::TableContentProvider provider;
};

} // namespace

TEST_F(URLTemplates, TemplatesAreJoinedToTheBase) {
    // The template is appended to the base rather than resolved against it, so "/items" gives
    // "v1//items". An absolute https template without placeholders replaces the base, but one with
    // a placeholder is appended like other text. If one placeholder can't be filled, none is:
    // {user.id} stays in its encoded braces although its value 7 is known.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://other.example/x?y=1", "https://other.example/x?y=1"},
        {"file:///etc/passwd", std::nullopt},
        {"mailto:a@example.com", std::nullopt},
        {"/items", "https://api.example.com/v1//items"},
        {"items/{list.id}", "https://api.example.com/v1/items/42"},
        {"items/{list.id}?u={user.id}", "https://api.example.com/v1/items/42?u=7"},
        {"items/{h.space}", "https://api.example.com/v1/items/x%20y"},
        {"items/{h.escaped}", "https://api.example.com/v1/items/50%2525"},
        {"items/{nobody.id}/{user.id}", "https://api.example.com/v1/items/%7Bnobody.id%7D/%7Buser.id%7D"},
        {"items/{user.address}/{list.id}", "https://api.example.com/v1/items/%7Buser.address%7D/%7Blist.id%7D"},
        {"https://other.example/{list.id}", "https://api.example.com/v1/https://other.example/42"},
    };
    for (const auto& [complement, expected] : cases) {
        EXPECT_EQ(text(formatter.parse(base, complement, &provider)), expected) << complement;
    }
}

TEST_F(URLTemplates, NothingWithoutAProviderForPlaceholdersOrWithoutAHost) {
    // A provider is needed only when there is something to fill, as the next line shows.
    EXPECT_EQ(formatter.parse(base, "items/{list.id}", nullptr), std::nullopt);
    EXPECT_EQ(text(formatter.parse(base, "items/1", nullptr)), "https://api.example.com/v1/items/1");
    EXPECT_EQ(formatter.parse(*fnd::URL::parse("relative/"), "items", &provider), std::nullopt);
    // This base has a host, but its scheme is not accepted.
    EXPECT_EQ(formatter.parse(*fnd::URL::parse("ftp://files.example/"), "items", &provider), std::nullopt);
    // "(" is not a valid expression, and such a formatter gives nothing even for a template
    // without placeholders.
    EXPECT_EQ(URLFormatter("(").parse(base, "https://other.example/", &provider), std::nullopt);
}

// Values from a user, a link or a server never change the scheme, host or path structure, nor add query items,
// whichever formatter fills them.
TEST_F(URLTemplates, HostileValuesStayOneComponent) {
    // Values are percent-encoded, so the slash in "../admin" becomes %2F and "50%25" becomes
    // "50%2525". A value of ".." has its dots encoded too, since a plain one would mean the parent
    // directory. In the last five rows a value touches the host or port, and no URL results,
    // however harmless the value. Unlike parse, resolveURL keeps the host of an absolute template
    // that has placeholders.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"items/{h.up}", "https://api.example.com/v1/items/..%2Fadmin"},
        {"items?q={h.query}", "https://api.example.com/v1/items?q=a%26b%3Dc"},
        {"{h.url}", "https://api.example.com/v1/http%3A%2F%2Fevil.example"},
        {"items/{h.space}", "https://api.example.com/v1/items/x%20y"},
        {"items/{h.umlaut}", "https://api.example.com/v1/items/%C3%BC"},
        {"items/{h.dots}/x", "https://api.example.com/v1/items/%2E%2E/x"},
        {"items/{h.escaped}", "https://api.example.com/v1/items/50%2525"},
        {"items/{h.brace}", "https://api.example.com/v1/items/%7Buser.id%7D"},
        {"https://other.example/items/{list.id}", "https://other.example/items/42"},
        {"https://other.example/items/{h.up}?q={h.query}", "https://other.example/items/..%2Fadmin?q=a%26b%3Dc"},
        {"https://{h.at}/x", std::nullopt},
        {"https://other.example{h.host}/x", std::nullopt},
        {"https://mybrand.de{h.v}", std::nullopt},
        {"https://mybrand.de{h.v}/x", std::nullopt},
        {"https://mybrand.de:{h.port}/x", std::nullopt},
    };
    for (const auto& [complement, expected] : cases) {
        EXPECT_EQ(text(provider.resolveURL(complement)), expected) << "session: " << complement;
    }
    // Repeats only rows that are relative to the base, because parse would append the absolute
    // ones. The indices follow the order of the table, so a row inserted above must shift them.
    for (const auto& [complement, expected] : {cases[0], cases[1], cases[2], cases[4], cases[7]}) {
        EXPECT_EQ(text(formatter.parse(base, complement, &provider)), expected) << "URL formatter: " << complement;
    }

    // Without a closing slash the value would land directly behind the host: ".evil.example" would
    // make it "api.example.com.evil.example". Both routes must refuse this, even for a plain "v".
    fnd::URL bare = *fnd::URL::parse("https://api.example.com");
    EXPECT_EQ(formatter.parse(bare, "{h.host}", &provider), std::nullopt);
    EXPECT_EQ(formatter.parse(bare, "{h.v}", &provider), std::nullopt);
    provider.baseURL = bare;
    EXPECT_EQ(provider.resolveURL("{h.host}"), std::nullopt);
    EXPECT_EQ(provider.resolveURL("{h.v}"), std::nullopt) << "a value that extends the host";
}

TEST_F(URLTemplates, WithoutABaseTheFilledTemplateIsReadAsAURL) {
    provider.baseURL.reset();
    EXPECT_EQ(text(provider.resolveURL("https://x.example/{h.up}")), "https://x.example/..%2Fadmin");
    auto relative = provider.resolveURL("{h.url}");
    ASSERT_TRUE(relative);
    // With its colon and slashes encoded the value can't supply a scheme or host, so the text
    // reads as a relative reference.
    EXPECT_FALSE(relative->host());
    EXPECT_EQ(relative->relativeString(), "http%3A%2F%2Fevil.example");
    EXPECT_EQ(provider.resolveURL("https://{h.at}/"), std::nullopt);
    // Without a base other schemes pass, whereas parse gives nothing for the same template.
    EXPECT_EQ(text(provider.resolveURL("mailto:a@example.com")), "mailto:a@example.com");
}

// A short secure answer filled into a path is masked there in a logged URL; the same text elsewhere stays.
TEST_F(URLTemplates, ASecureAnswerIsMaskedInTheSegmentItFilled) {
    fnd::SecretValues::remember("door/door_pin", "door_pin", "42");
    provider.store("door", fnd::Any::Map{{"door_pin", "42"}});
    // The text "42" now sits under three paths. Two end in door_pin, the name given to
    // SecretValues, and one ends in page.
    provider.store("step", fnd::Any::Map{{"door_pin", "42"}, {"page", "42"}});
    auto opened = provider.resolveURL("doors/{door.door_pin}/open");
    ASSERT_TRUE(opened);
    auto paged = formatter.parse(base, URLTemplateText::literal("rooms/{step.page}"), &provider);
    ASSERT_TRUE(paged);
    auto absolute = provider.resolveURL("https://api.example.com/v1/halls/{step.door_pin}");
    ASSERT_TRUE(absolute);
    const std::string line = "$ curl '" + opened->absoluteString() + "' '" + paged->absoluteString() + "' '" +
                             absolute->absoluteString() + "' 'https://api.example.com/v1/items/42'";
    // Only the two segments filled from door_pin are masked. The room number came from page and
    // the last URL from no template at all, so both keep their 42.
    EXPECT_EQ(fnd::SecretValues::masked(line), "$ curl 'https://api.example.com/v1/doors/***/open' "
                                               "'https://api.example.com/v1/rooms/42' "
                                               "'https://api.example.com/v1/halls/***' "
                                               "'https://api.example.com/v1/items/42'");
    // SecretValues is reached through static calls, so what is remembered here can outlast the
    // test; this call writes to the same key again.
    fnd::SecretValues::remember("door/door_pin", "", "");
}
