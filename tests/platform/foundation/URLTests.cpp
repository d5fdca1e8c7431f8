#include "foundation/URL.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_set>

namespace {

using fnd::URL;

URL url(std::string_view text) {
    auto parsed = URL::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(*URL::parse("invalid:"));
}

TEST(URLParsing, WhatParsesAsAURL) {
    struct Case {
        const char* text;
        bool parses;
    } cases[] = {
        {"", false},
        {"https://example.com/a/b?x=1#top", true},
        {"/relative/path", true},
        {"relative", true},
        {"?q=1", true},
        {"#frag", true},
        {"mailto:someone@example.com", true},
        {"http://[::1]:8080/", true},
        {"app://open?uuid=w&sessionValues[tags][]=a#x[1]", true},
        {"http://h/a%20b", true},
        {"http://exa mple.com", false},
        {"http://h/a b", false},
        {"http://h/a\tb", false},
        {"http://h/items/{id}", false},
        {"http://h/p?q={id}", false},
        {"http://h/p#a|b", false},
        {"http://h\xC3\xBC.de/", false},
        {"http://us er@h/", false},
        {"http://h/a|b", false},
        {"http://h/\xC3\xBC", false},
        {"http://h/%zz", false},
        {"http://h/%4", false},
        {"http://h/a#b#c", false},
        {"http://h/[a]", false},
        {"http://h:8a/", false},
        {"http://h:-1/", false},
        {"http://a@b@h/", false},
        {"1http://h", false},
        {"a_b:c", false},
        {"http://h/\"q\"", false},
        {"http://h/a\\b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URL::parse(c.text).has_value(), c.parses) << c.text;
}

TEST(URLParsing, ReadsEveryComponent) {
    auto u = url("https://us%20er:p%40ss@Example.com:8443/a%20b/c.tar.gz?x=1&y=%C3%BC#frag%20x");
    EXPECT_EQ(u.scheme(), "https");
    EXPECT_EQ(u.user(), "us er");
    EXPECT_EQ(u.password(), "p@ss");
    EXPECT_EQ(u.host(), "Example.com");
    EXPECT_EQ(u.port(), 8443);
    EXPECT_EQ(u.path(), "/a b/c.tar.gz");
    EXPECT_EQ(u.query(), "x=1&y=%C3%BC");
    EXPECT_EQ(u.fragment(), "frag%20x");
    EXPECT_EQ(u.lastPathComponent(), "c.tar.gz");
    EXPECT_EQ(u.pathExtension(), "gz");
    EXPECT_EQ(u.absoluteString(), "https://us%20er:p%40ss@Example.com:8443/a%20b/c.tar.gz?x=1&y=%C3%BC#frag%20x");
    EXPECT_EQ(u.baseURL(), nullptr);

    auto bare = url("relative/x");
    EXPECT_EQ(bare.scheme(), std::nullopt);
    EXPECT_EQ(bare.host(), std::nullopt);
    EXPECT_EQ(bare.path(), "relative/x");
    EXPECT_EQ(url("http://[::1]:80").host(), "::1");
    EXPECT_EQ(url("http://h").path(), "");
}

TEST(URLResolving, ReferenceExamplesAgainstOneBase) {
    // RFC 3986 section 5.4.
    auto base = url("http://a/b/c/d;p?q");
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
    };
    for (const auto& [reference, expected] : cases) {
        auto resolved = URL::parse(reference, base);
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->absoluteString(), expected) << reference;
    }
    EXPECT_EQ(URL::parse("", base), std::nullopt);
    EXPECT_EQ(URL::parse("a b", base), std::nullopt);
    EXPECT_EQ(url("x").absoluteString(), "x");
    EXPECT_EQ(URL::parse("y", url("http://h"))->absoluteString(), "http://h/y");
}

TEST(URLResolving, RelativeURLKeepsItsTextAndBase) {
    auto base = url("https://h:8080/api/");
    auto relative = *URL::parse("items/42?full=1", base);
    EXPECT_EQ(relative.relativeString(), "items/42?full=1");
    ASSERT_NE(relative.baseURL(), nullptr);
    EXPECT_EQ(*relative.baseURL(), base);
    EXPECT_EQ(relative.absoluteString(), "https://h:8080/api/items/42?full=1");
    EXPECT_EQ(relative.host(), "h");
    EXPECT_EQ(relative.port(), 8080);
    EXPECT_EQ(relative.path(), "/api/items/42");
    EXPECT_EQ(relative.absoluteURL(), url("https://h:8080/api/items/42?full=1"));
    EXPECT_NE(relative, relative.absoluteURL());

    auto absolute = *URL::parse("http://other/x", base);
    EXPECT_EQ(absolute.baseURL(), nullptr);
    EXPECT_EQ(absolute, url("http://other/x"));
}

TEST(URLFile, FileURLsFromPaths) {
    auto file = URL::fileURLWithPath("/tmp/a b/r\xC3\xA9sum\xC3\xA9.pdf");
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/r%C3%A9sum%C3%A9.pdf");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.path(), "/tmp/a b/r\xC3\xA9sum\xC3\xA9.pdf");
    EXPECT_EQ(file.pathExtension(), "pdf");
    EXPECT_EQ(file, url("file:///tmp/a%20b/r%C3%A9sum%C3%A9.pdf"));

    auto directory = URL::fileURLWithPath("/tmp/dir", true);
    EXPECT_EQ(directory.absoluteString(), "file:///tmp/dir/");
    EXPECT_EQ(directory.path(), "/tmp/dir");
    EXPECT_EQ(directory.appendingPathComponent("f.txt").path(), "/tmp/dir/f.txt");

    auto relative = URL::fileURLWithPath("sub/x:y.txt");
    auto cwd = std::filesystem::current_path().string();
    EXPECT_EQ(relative.path(), cwd + "/sub/x:y.txt");
    EXPECT_EQ(URL::fileURLWithPath("x:y").path(), cwd + "/x:y");
    EXPECT_TRUE(relative.isFileURL());

    EXPECT_TRUE(url("FILE:///x").isFileURL());
    EXPECT_FALSE(url("https://h/file").isFileURL());
    EXPECT_FALSE(url("/just/a/path").isFileURL());
}

TEST(URLPathOperations, AppendingAndDeletingComponents) {
    struct Case {
        const char* base;
        const char* component;
        bool directory;
        const char* expected;
    } appending[] = {
        {"http://h/a", "b", false, "http://h/a/b"},
        {"http://h/a/", "b", false, "http://h/a/b"},
        {"http://h", "b", false, "http://h/b"},
        {"http://h/a?q=1#f", "b c", false, "http://h/a/b%20c?q=1#f"},
        {"http://h/a", "x?y#z", false, "http://h/a/x%3Fy%23z"},
        {"http://h/a", "/b/c", true, "http://h/a/b/c/"},
        {"rel", "b", false, "rel/b"},
    };
    for (const auto& c : appending)
        EXPECT_EQ(url(c.base).appendingPathComponent(c.component, c.directory).absoluteString(), c.expected) << c.base;

    const std::pair<const char*, const char*> deleting[] = {
        {"http://h/a/b", "http://h/a/"},     {"http://h/a/b/", "http://h/a/"},  {"http://h/a", "http://h/"},
        {"http://h/", "http://h/"},          {"file:///x/y.txt", "file:///x/"}, {"a", "./"},
        {"http://h/a/b?q", "http://h/a/?q"},
    };
    for (const auto& [text, expected] : deleting)
        EXPECT_EQ(url(text).deletingLastPathComponent().absoluteString(), expected) << text;

    EXPECT_EQ(url("http://h/out/photo").appendingPathExtension("jpg").absoluteString(), "http://h/out/photo.jpg");
    EXPECT_EQ(url("http://h/out/").appendingPathExtension("d").absoluteString(), "http://h/out.d/");
    EXPECT_EQ(url("http://h/").appendingPathExtension("d").absoluteString(), "http://h/");
}

TEST(URLPathOperations, LastComponentExtensionAndComponents) {
    struct Case {
        const char* text;
        const char* last;
        const char* extension;
        std::vector<std::string> components;
    } cases[] = {
        {"file:///a/b.txt", "b.txt", "txt", {"/", "a", "b.txt"}},
        {"file:///a/dir/", "dir", "", {"/", "a", "dir"}},
        {"file:///a/.profile", ".profile", "", {"/", "a", ".profile"}},
        {"file:///a/name.", "name.", "", {"/", "a", "name."}},
        {"http://h/a%2Fb.c%20d", "a/b.c d", "c d", {"/", "a/b.c d"}},
        {"http://h/", "/", "", {"/"}},
        {"http://h", "", "", {}},
        {"x/y", "y", "", {"x", "y"}},
    };
    for (const auto& c : cases) {
        auto u = url(c.text);
        EXPECT_EQ(u.lastPathComponent(), c.last) << c.text;
        EXPECT_EQ(u.pathExtension(), c.extension) << c.text;
        EXPECT_EQ(u.pathComponents(), c.components) << c.text;
    }
}

TEST(URLPathOperations, StandardizedRemovesDotSegments) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a/./b/../c?x=./y", "http://h/a/c?x=./y"},
        {"http://h/a/b/..", "http://h/a/"},
        {"http://h/../a", "http://h/a"},
        {"file:///tmp/x/./", "file:///tmp/x/"},
        {"../a/./b", "../a/b"},
        {"a/../../b", "../b"},
        {"s:/.//a", "s:/.//a"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(url(text).standardized().absoluteString(), expected) << text;
}

TEST(URLEquality, SameTextAndBaseAreEqualAndHashAlike) {
    auto base = url("http://h/");
    std::unordered_set<URL> set{url("http://h/a"), url("http://h/a/"), *URL::parse("a", base)};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(url("http://h/a")));
    EXPECT_TRUE(set.contains(*URL::parse("a", url("http://h/"))));
    EXPECT_FALSE(set.contains(*URL::parse("a", url("http://other/"))));
    EXPECT_FALSE(set.contains(url("HTTP://h/a")));
    EXPECT_EQ(std::hash<URL>()(url("x://y")), std::hash<URL>()(url("x://y")));
}

} // namespace
