/*
 * Turns three drawn strokes and their image into a SignatureResult and checks what the result
 * exposes, writes to disk, archives and copies. The fixture draws real bitmaps and uses a file
 * manager rooted in a temporary directory, so the written file can be read back and its pixels
 * sampled. The tests pass the same stroke objects to the result that they later compare with, so
 * pointer comparison tells shared strokes from copied ones and valuesEqual compares their content.
 */
#include "Session/SignatureResult.h"
#include "foundation/KeyedArchiver.h"
#include "ui/BezierPathValue.h"
#include "ui/Color.h"
#include "ui/GraphicsImageRenderer.h"

#include "support/ArchiveRoundTrip.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using brivant::SignatureResult;

namespace {

// With a width of 4 the line covers two units on either side of y: stroke(15) fills y from 13 to
// 17 between x 4 and 36. The sampled pixels in the image test depend on these extents.
std::shared_ptr<ui::BezierPath> stroke(double y) {
    auto path = ui::BezierPath::create();
    path->moveTo({4, y});
    path->addLineTo({36, y});
    path->lineWidth = 4;
    return path;
}

std::shared_ptr<fnd::Array> strokes(const std::vector<std::shared_ptr<ui::BezierPath>>& paths) {
    auto array = fnd::Array::make();
    for (const auto& path : paths) {
        array->addObject(fnd::box(path));
    }
    return array;
}

// Dark strokes on a transparent canvas, as the drawing view gives them.
std::shared_ptr<ui::Image> drawing(const std::vector<std::shared_ptr<ui::BezierPath>>& paths) {
    ui::GraphicsImageRendererFormat format;
    // One point becomes one pixel, so the bitmap is 40 wide and pixel coordinates equal stroke
    // coordinates.
    format.scale = 1;
    return ui::GraphicsImageRenderer({40, 30}, format).image([&](ui::GraphicsContext& context) {
        context.setStrokeColor(ui::Color::rgba(0.1, 0.1, 0.3));
        for (const auto& path : paths) {
            context.stroke(*path);
        }
    });
}

// Reports a full disk from createFile and inherits everything else, so a failure can be provoked
// at the write alone.
class FailingFileManager final : public fnd::FileManager {
public:
    using FileManager::FileManager;
    std::expected<void, fnd::Error> createFile(const Path& path, const fnd::Data&, fnd::FileProtection) override {
        return std::unexpected(fnd::FileError::fromErrno(ENOSPC, path, true));
    }
};

class SignatureResultTest : public ::testing::Test {
protected:
    std::vector<std::shared_ptr<ui::BezierPath>> paths{stroke(8), stroke(15), stroke(22)};
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());

    std::shared_ptr<SignatureResult> make() {
        return SignatureResult::create(*drawing(paths), *strokes(paths), *files);
    }
    // A directory that can't be listed counts as holding no files.
    std::size_t temporaryFiles() const {
        auto names = files->contentsOfDirectory(files->temporaryDirectory());
        return names ? names->size() : 0;
    }
};

TEST_F(SignatureResultTest, WritesTheImageAsAJPEGFileOnWhite) {
    auto result = make();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->identifier(), "");
    // The accessor gives empty text while the optional underneath is unset. The qualified name is
    // needed because the accessor hides the base's field.
    EXPECT_FALSE(result->PLQResult::identifier.has_value());
    // Compares shared pointers, so the result must hand back the very path objects it was given,
    // in their order.
    EXPECT_EQ(result->signaturePath(), paths);
    auto provided = result->files();
    ASSERT_EQ(provided.size(), 1u);
    const auto& file = provided[0];
    EXPECT_EQ(file.contentType, "image/jpeg");
    EXPECT_EQ(file.identifier, "jpg");
    EXPECT_EQ(file.fileURL, result->fileURL());
    std::filesystem::path path = result->fileURL().path();
    EXPECT_EQ(path.parent_path(), files->temporaryDirectory());
    EXPECT_EQ(path.extension(), ".jpg");

    auto image = ui::Image::fromFile(path);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->bitmap().width(), 40);
    // JPEG is lossy, so colours are tested against limits. The stroke colour 0.1, 0.1, 0.3 is
    // about 26, 26, 77 in bytes, well inside the dark limits.
    auto light = [](ui::Bitmap::Pixel pixel) { return pixel.red > 235 && pixel.green > 235 && pixel.blue > 235; };
    auto dark = [](ui::Bitmap::Pixel pixel) { return pixel.red < 80 && pixel.green < 80 && pixel.blue < 110; };
    // The strokes cover y 6 to 10, 13 to 17 and 20 to 24. The first two samples lie outside them,
    // where the drawing was transparent, and so show the white behind it; the other two lie on the
    // centre lines of the second and first stroke.
    EXPECT_TRUE(light(image->bitmap().pixel(1, 1)));
    EXPECT_TRUE(light(image->bitmap().pixel(20, 28)));
    EXPECT_TRUE(dark(image->bitmap().pixel(20, 15)));
    EXPECT_TRUE(dark(image->bitmap().pixel(10, 8)));
}

TEST_F(SignatureResultTest, StrokesThatAreNotPathsWriteNothing) {
    auto mixed = strokes(paths);
    // One element that is not a path rejects the whole list, even though three valid strokes come
    // before it.
    mixed->addObject(fnd::makeString("not a path"));
    EXPECT_EQ(SignatureResult::create(*drawing(paths), *mixed, *files), nullptr);
    EXPECT_EQ(temporaryFiles(), 0u);
    // An identifier alone can't make a signature result, and this overload throws where the other
    // returns null.
    EXPECT_THROW(SignatureResult::create(std::optional<std::string>("x")), fnd::Exception);
}

TEST_F(SignatureResultTest, AFailedWriteCreatesNoResult) {
    FailingFileManager failing(directory.path());
    EXPECT_EQ(SignatureResult::create(*drawing(paths), *strokes(paths), failing), nullptr);
}

TEST_F(SignatureResultTest, ArchiveKeepsStrokesAndURL) {
    auto result = make();
    // Set before archiving, so that its absence from the keys and from the decoded object means
    // something.
    result->setIdentifier("sign");
    fnd::Json archive = fnd::KeyedArchiver::archivedJson(result);
    // The root holds an index into the object list, which leads to the entry of the result itself.
    auto& entry = archive["objects"][archive["root"]["$ref"].get<std::size_t>()];
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"$class", "signaturePath", "fileURL"}));

    auto decoded = testsupport::archiveRoundTrip(result);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->fileURL(), result->fileURL());
    ASSERT_EQ(decoded->signaturePath().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(ui::BezierPathObject::valuesEqual(decoded->signaturePath()[i], paths[i])) << i;
    }
    // The base's keys are not archived.
    EXPECT_EQ(decoded->identifier(), "");

    const fnd::Class* const allowed[] = {&SignatureResult::staticClass()};
    for (const char* key : {"signaturePath", "fileURL"}) {
        // Starts from a fresh copy each time, so exactly one key is missing and each is shown to
        // be required on its own.
        fnd::Json lacking = archive;
        lacking["objects"][lacking["root"]["$ref"].get<std::size_t>()].erase(key);
        EXPECT_FALSE(fnd::KeyedUnarchiver::unarchivedObjectFromJson(lacking, allowed).has_value()) << key;
    }
}

TEST_F(SignatureResultTest, CopyHoldsCopiesOfTheStrokes) {
    auto result = make();
    auto copy = std::dynamic_pointer_cast<SignatureResult>(result->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fileURL(), result->fileURL());
    ASSERT_EQ(copy->signaturePath().size(), 3u);
    EXPECT_NE(copy->signaturePath()[0], paths[0]);
    EXPECT_TRUE(ui::BezierPathObject::valuesEqual(copy->signaturePath()[0], paths[0]));

    // Set by hand, so the equality check doesn't depend on whether copy() carries the dates.
    copy->startDate = result->startDate;
    copy->endDate = result->endDate;
    EXPECT_TRUE(copy->isEqual(*result));
    EXPECT_EQ(copy->hash(), result->hash());
    // The copy does not take the identifier.
    result->setIdentifier("sign");
    EXPECT_FALSE(copy->isEqual(*result));
    // With the identifiers equal again, the line added to the third stroke is the only difference
    // left. It changes the copy's own path and leaves the original's alone.
    copy->setIdentifier("sign");
    copy->signaturePath()[2]->addLineTo({1, 1});
    EXPECT_FALSE(copy->isEqual(*result));
}

} // namespace
