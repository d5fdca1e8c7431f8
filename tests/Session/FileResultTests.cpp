/*
 * Checks a result object that holds one file: how it derives a file identifier from the content
 * type, offers the file to its users, goes through a keyed archive, and copies and compares. The
 * archive tests work on the JSON form, so a test can look at the key order or remove a key before
 * decoding. A result that lacks part of its file is refused, at creation as well as at decoding.
 */
#include "Session/BinaryContentType.h"
#include "Session/FileResult.h"
#include "foundation/Exception.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/ValueObjects.h"

#include "support/ArchiveRoundTrip.h"

#include <gtest/gtest.h>

using brivant::FileResult;

namespace {

// Serves as a value to store and compare, so the tests need no file at this path.
const fnd::URL photoURL = fnd::URL::fileURLWithPath("/data/tmp/photo.jpg");
// The classes the unarchiver may create in the damaged archive tests.
const fnd::Class* const fileResultOnly[] = {&FileResult::staticClass()};

// The archived entry of the root object.
fnd::Json& rootEntry(fnd::Json& archive) {
    // The root holds an index into the object list. The entry is returned by reference, so a
    // change made through it alters the archive itself.
    return archive["objects"][archive["root"]["$ref"].get<std::size_t>()];
}

// The extension is the part after the slash, with "jpeg" shortened to "jpg", and a type without a
// slash is used whole. "image/" and "" leave nothing, so create returns null for them.
TEST(FileResult, FileIdentifierComesFromTheContentType) {
    // Every type has an extension; an empty one makes no file.
    const std::pair<const char*, std::string> cases[] = {
        {"image/jpeg", "jpg"},      {"image/heif", "heif"},  {"video/mp4", "mp4"},
        {"application/pdf", "pdf"}, {"document/pdf", "pdf"}, {"text/plain", "plain"},
        {"octet", "octet"},         {"image/", ""},          {"", ""},
    };
    for (const auto& [type, extension] : cases) {
        EXPECT_EQ(brivant::BinaryContentType::getExtension(type), extension) << type;
        auto result = FileResult::create("photo", photoURL, type);
        ASSERT_EQ(result != nullptr, !extension.empty()) << type;
        if (result) {
            EXPECT_EQ(result->fileInformation(), (brivant::FileInformation{photoURL, type, extension}));
        }
    }
}

TEST(FileResult, IsABinaryProviderOfItsOneFile) {
    // The second argument sets the file's identifier outright, so "scan" is kept instead of the
    // "pdf" that the type would give. An empty result identifier is allowed, unlike an empty
    // extension.
    auto result = FileResult::create("", "scan", photoURL, "application/pdf");
    EXPECT_EQ(result->identifier(), "");
    EXPECT_TRUE(result->isSaveable());
    ASSERT_EQ(result->files().size(), 1u);
    EXPECT_EQ(result->files()[0].identifier, "scan");
    EXPECT_EQ(result->getFileURL(), photoURL);
    result->setIdentifier("document");
    // Reads the base class's field by its qualified name, to show that the setter reaches the
    // stored state which the base class uses.
    EXPECT_EQ(result->PLQResult::identifier, "document");
    // These two ways of creating a result carry no file and throw instead of returning null.
    EXPECT_THROW(FileResult::create(std::optional<std::string>("x")), fnd::Exception);
    EXPECT_THROW(FileResult::create(), fnd::Exception);
}

TEST(FileResult, ArchivesTheBaseKeysThenTheFile) {
    auto result = FileResult::create("photo", "jpg", photoURL, "image/jpeg");
    fnd::Json archive = fnd::KeyedArchiver::archivedJson(result);
    std::vector<std::string> keys;
    for (const auto& [key, value] : rootEntry(archive).items()) {
        keys.push_back(key);
    }
    // Ensures that the step back by three from the end stays inside the list, with $class in front
    // of it.
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(keys.front(), "$class");
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"FileResult.FileInformation.Identifier", "FileResult.FileInformation.URL",
                                        "FileResult.FileInformation.ContentType"}));
    // The base class's identifier has its own key, apart from the file's identifier.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "identifier"), keys.end());

    auto decoded = testsupport::archiveRoundTrip(result);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->identifier(), "photo");
    EXPECT_EQ(decoded->fileInformation(), result->fileInformation());
    EXPECT_TRUE(decoded->isEqual(*result));
}

TEST(FileResult, ArchiveLackingAFileKeyGivesNoObject) {
    for (const char* key : {"FileResult.FileInformation.Identifier", "FileResult.FileInformation.URL",
                            "FileResult.FileInformation.ContentType"}) {
        // A fresh archive for each key, so that a single key is missing at a time.
        fnd::Json archive = fnd::KeyedArchiver::archivedJson(FileResult::create("photo", photoURL, "image/jpeg"));
        rootEntry(archive).erase(key);
        auto decoded = fnd::KeyedUnarchiver::unarchivedObjectFromJson(archive, fileResultOnly);
        EXPECT_FALSE(decoded.has_value()) << key;
    }
    // A text where the URL belongs is no URL.
    fnd::Json archive = fnd::KeyedArchiver::archivedJson(FileResult::create("photo", photoURL, "image/jpeg"));
    // The value has a path's form, but the archive stores a URL as an object of its own.
    rootEntry(archive)["FileResult.FileInformation.URL"] = "/data/tmp/photo.jpg";
    EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedObjectFromJson(archive, fileResultOnly).has_value());
}

TEST(FileResult, CopyAndEquality) {
    auto result = FileResult::create("photo", "jpg", photoURL, "image/jpeg");
    // Dates far from the present make sure that the copy's own dates differ from them.
    result->startDate = fnd::Date(100);
    result->endDate = fnd::Date(200);
    auto copy = std::dynamic_pointer_cast<FileResult>(result->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, result);
    EXPECT_EQ(copy->identifier(), "photo");
    EXPECT_EQ(copy->fileInformation(), result->fileInformation());
    // The copy has the dates of the moment of copying.
    EXPECT_FALSE(copy->isEqual(*result));
    // With the dates aligned nothing else differs, which shows that dates take part in equality.
    copy->startDate = result->startDate;
    copy->endDate = result->endDate;
    EXPECT_TRUE(copy->isEqual(*result));
    EXPECT_EQ(copy->hash(), result->hash());

    auto other = FileResult::create("photo", "jpg", photoURL, "image/heif");
    // Aligning the dates leaves the content type as the one difference.
    other->startDate = result->startDate;
    other->endDate = result->endDate;
    EXPECT_FALSE(other->isEqual(*result));
    auto plain = pollaris::PLQResult::create("photo");
    plain->startDate = result->startDate;
    plain->endDate = result->endDate;
    // Compared in both directions, because the base class's comparison could accept a subclass
    // object that has the same identifier and dates.
    EXPECT_FALSE(result->isEqual(*plain));
    EXPECT_FALSE(plain->isEqual(*result));
}

} // namespace
