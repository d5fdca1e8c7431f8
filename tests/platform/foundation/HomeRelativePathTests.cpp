/*
 * Tests the storing of file URLs as paths relative to a home directory and the way back. One pair
 * of functions takes the base as an argument, the other uses the shared file manager's home and
 * passes an absent value through. Percent escapes are decoded in the relative text and encoded
 * again in the rebuilt URL.
 */
#include "foundation/HomeRelativePath.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

namespace {
// value() throws if the text does not parse, so a mistyped test URL fails the test.
fnd::URL url(std::string_view text) {
    return fnd::URL::parse(text).value();
}
} // namespace

TEST(HomeRelativePath, PathsAreTakenFromDecodedFileSystemPaths) {
    auto base = url("file:///home/u/");
    // Dot segments are resolved before the comparison, so a/../b.pdf becomes b.pdf. The base must
    // match whole components: user2 begins with u but lies outside. A URL that is not below the
    // base comes back as its full text.
    struct Case {
        const char* url;
        const char* relative;
    } cases[] = {
        {"file:///home/u/Documents/my%20file%20%C3%A9.pdf", "Documents/my file \xC3\xA9.pdf"},
        {"file:///home/u/a/../b.pdf", "b.pdf"},
        {"file:///home/user2/x.pdf", "file:///home/user2/x.pdf"},
        {"file:///other/x.pdf", "file:///other/x.pdf"},
        {"https://example.com/home/u/a.pdf", "https://example.com/home/u/a.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fnd::pathRelativeToURL(url(c.url), base), c.relative) << c.url;
    }
}

TEST(HomeRelativePath, NamesWithBlanksAndAccentsComeBackUnchanged) {
    auto base = url("file:///home/u/");
    auto original = fnd::URL::fileURLWithPath("/home/u/Documents/my file \xC3\xA9.pdf");
    auto rebuilt = fnd::urlForRelativePath(fnd::pathRelativeToURL(original, base), base);
    EXPECT_EQ(rebuilt.absoluteString(), original.absoluteString());
    EXPECT_EQ(rebuilt.path(), "/home/u/Documents/my file \xC3\xA9.pdf");
}

TEST(HomeRelativePath, HomeDirectoryOfTheSharedFileManager) {
    testsupport::TemporaryContainer container;
    auto manager = fnd::FileManager::shared();
    ASSERT_TRUE(manager->createDirectory(manager->documentsDirectory() / "a folder", true));
    ASSERT_TRUE(manager->createFile(manager->documentsDirectory() / "a file.pdf", fnd::dataFromString("%PDF")));

    auto folder = fnd::URL::fileURLWithPath((manager->documentsDirectory() / "a folder").string(), true);
    auto relative = fnd::relativePathForURL(folder);
    EXPECT_EQ(relative, "Documents/a folder");
    auto back = fnd::urlForRelativePath(relative);
    ASSERT_TRUE(back);
    // The relative text has no trailing slash, yet the URL rebuilt for the existing folder ends in
    // one, as the original did.
    EXPECT_TRUE(back->absoluteString().ends_with("/Documents/a%20folder/"));

    auto file = fnd::urlForRelativePath(std::optional<std::string>("Documents/a file.pdf"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->absoluteString().ends_with("/Documents/a%20file.pdf"));
    EXPECT_EQ(fnd::relativePathForURL(std::nullopt), std::nullopt);
    EXPECT_EQ(fnd::urlForRelativePath(std::nullopt), std::nullopt);
}
