/*
 * Checks how a key finds a file: the part before the first dot names the result, the part after
 * the last dot the file's identifier, and a key without dots serves as both.
 */
#include "TableContentProvider.h"

#include <gtest/gtest.h>

using brivant::FileInformation;

TEST(FileKeyResolver, KeysNameAResultAndOneOfItsFiles) {
    auto file = [](const char* path, const char* identifier) {
        return FileInformation{fnd::URL::fileURLWithPath(path), "image/jpeg", identifier};
    };
    testsupport::TableContentProvider provider;
    // Two files share "jpg", and the first of them is expected for "photo.jpg".
    provider.files["photo"] = {file("/f/1", "png"), file("/f/2", "jpg"), file("/f/3", "jpg"), file("/f/4", "photo")};
    provider.files["sign"] = {file("/f/5", "jpg")};

    const std::pair<const char*, std::optional<FileInformation>> cases[] = {
        {"photo.jpg", file("/f/2", "jpg")},
        {"photo", file("/f/4", "photo")},
        {"photo.middle.png", file("/f/1", "png")},
        {"sign.jpg", file("/f/5", "jpg")},
        {"photo.pdf", std::nullopt},
        {"nobody.jpg", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(provider.fetchFilesWithKey(key), expected) << key;
    }
}
