/*
 * Checks the record that describes a stored file, the resource that carries a file's bytes, and
 * the loader that turns a record into bytes. The coding tests pin the exact JSON text, then decode
 * it again and damage it key by key. The loading tests write real files to a temporary directory
 * and compare what comes back, including a HEIF photo that is encoded on the spot and is expected
 * back as JPEG.
 */
#include "Session/BinaryResource.h"
#include "Session/FileInformation.h"
#include "Session/FileLoading.h"

#include "support/TempDirectory.h"
#include "ui/Image.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <fstream>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using brivant::BinaryResource;
using brivant::FileInformation;

namespace {

// The identifier defaults to "jpg" whatever the path or type, so tests that depend on it pass
// their own.
FileInformation record(const std::filesystem::path& path, std::string type, std::string identifier = "jpg") {
    return FileInformation{fnd::URL::fileURLWithPath(path.string()), std::move(type), std::move(identifier)};
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the file can
// be read right after the call.
void write(const std::filesystem::path& path, const fnd::Data& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A small solid HEIF photo; false when this libheif cannot encode one.
bool writeHeifPhoto(const std::filesystem::path& path, int width, int height) {
    heif_encoder* encoder = nullptr;
    // The context frees itself on either return path. The encoder and the image are plain pointers
    // and are released by hand below.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        return false;
    }
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    // A row may be padded beyond its pixels, so rows are found by the stride, while the fill
    // covers three bytes per pixel: 72 for a width of 24.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::fill(plane + y * stride, plane + y * stride + width * 3, std::uint8_t{40});
    }
    {
#if defined(__SANITIZE_ADDRESS__)
        // The enclosing braces end the exemption right after the encoding, so leaks elsewhere are
        // still reported.
        __lsan::ScopedDisabler encoderKeepsMemory; // the encoder only makes the fixture and keeps one block
#endif
        heif_context_encode_image(context.get(), image, encoder, nullptr, nullptr);
    }
    heif_encoder_release(encoder);
    heif_image_release(image);
    return heif_context_write_to_file(context.get(), path.c_str()).code == heif_error_Ok;
}

} // namespace

TEST(FileInformation, EqualityAndHashUseAllThreeFields) {
    auto a = record("/tmp/photo.jpg", "image/jpeg", "jpg");
    EXPECT_EQ(a, record("/tmp/photo.jpg", "image/jpeg", "jpg"));
    EXPECT_EQ(a.hash(), record("/tmp/photo.jpg", "image/jpeg", "jpg").hash());
    // From here one field differs at a time, so a comparison that skipped a field would fail on
    // its own line.
    EXPECT_NE(a, record("/tmp/photo.jpg", "image/jpeg", "png"));
    EXPECT_NE(a, record("/tmp/photo.jpg", "image/heif", "jpg"));
    EXPECT_NE(a, record("/tmp/other.jpg", "image/jpeg", "jpg"));
}

TEST(FileInformation, CodedFormHasTheThreeKeysInOrder) {
    auto file = record("/tmp/a b.jpg", "image/jpeg");
    auto json = fnd::JSONEncoder().encodeToJson(file);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->dump(), R"({"fileURL":"file:///tmp/a%20b.jpg","contentType":"image/jpeg","identifier":"jpg"})");
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<FileInformation>(*json), file);

    // An unknown key is ignored, while a missing key or a value of the wrong kind fails the
    // decoding.
    auto extra = *json;
    extra["size"] = 12;
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<FileInformation>(extra), file);
    for (const char* key : {"fileURL", "contentType", "identifier"}) {
        auto missing = *json;
        missing.erase(key);
        EXPECT_FALSE(fnd::JSONDecoder().decodeFromJson<FileInformation>(missing)) << key;
    }
    auto wrongKind = *json;
    wrongKind["identifier"] = 3;
    EXPECT_FALSE(fnd::JSONDecoder().decodeFromJson<FileInformation>(wrongKind));
}

TEST(BinaryResource, CodedFormWritesFileTypeOnlyWhenPresent) {
    BinaryResource resource{"photo.jpg", std::nullopt, fnd::dataFromString("abc")};
    auto json = fnd::JSONEncoder().encodeToJson(resource);
    ASSERT_TRUE(json);
    // An absent type leaves its key out instead of writing null. The bytes are coded as base64, so
    // "abc" becomes "YWJj".
    EXPECT_EQ(json->dump(), R"({"identifier":"photo.jpg","data":"YWJj"})");
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<BinaryResource>(*json), resource);

    resource.fileType = "image/jpeg";
    json = fnd::JSONEncoder().encodeToJson(resource);
    EXPECT_EQ(json->dump(), R"({"identifier":"photo.jpg","fileType":"image/jpeg","data":"YWJj"})");
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<BinaryResource>(*json), resource);
    EXPECT_FALSE(fnd::JSONDecoder().decodeFromJson<BinaryResource>(fnd::Json{{"identifier", "x"}}));
}

TEST(FileLoading, FilesLoadAsTheirBytesAndMissingOnesAsNothing) {
    testsupport::TempDirectory dir;
    auto manager = fnd::FileManager::create(dir.path());
    // Starts like a JPEG but holds no picture, so the test shows that the loader does not require
    // a decodable image.
    fnd::Data bytes = fnd::dataFromString("\xFF\xD8 not really a jpeg");
    write(dir.path() / "photo.jpg", bytes);
    write(dir.path() / "broken.heic", bytes);

    EXPECT_EQ(brivant::load(*manager, record(dir.path() / "photo.jpg", "image/jpeg")), bytes);
    // Bytes recorded as HEIF that cannot be decoded come back unchanged instead of as nothing.
    EXPECT_EQ(brivant::load(*manager, record(dir.path() / "broken.heic", "image/heif")), bytes);
    EXPECT_EQ(brivant::load(*manager, record(dir.path() / "gone.jpg", "image/jpeg")), std::nullopt);
    // The path is the directory itself, which exists but has no bytes to load.
    EXPECT_EQ(brivant::load(*manager, record(dir.path(), "image/jpeg")), std::nullopt);
}

TEST(FileLoading, HeifPhotosLoadAsJpeg) {
    testsupport::TempDirectory dir;
    auto path = dir.path() / "photo.heic";
    if (!writeHeifPhoto(path, 24, 16)) {
        GTEST_SKIP() << "this libheif build cannot write a HEIF photo";
    }
    auto file = record(path, "image/heif", "heif");
    auto loaded = brivant::load(*fnd::FileManager::create(dir.path()), file);
    ASSERT_TRUE(loaded);
    ASSERT_GE(loaded->size(), 2u);
    // FF D8 is the marker that opens a JPEG stream.
    EXPECT_EQ((*loaded)[0], 0xFF);
    EXPECT_EQ((*loaded)[1], 0xD8);
    auto image = ui::Image::fromData(*loaded);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (ui::Size{24, 16}));
    // The conversion affects the returned bytes, not the record's own type.
    EXPECT_EQ(file.contentType, "image/heif");

    // Recorded with another type, the same file is handed over as it is.
    auto raw = brivant::load(*fnd::FileManager::create(dir.path()), record(path, "image/heic"));
    // The conversion depends on the recorded type and not on the content: "image/heic" leaves the
    // HEIF bytes as they are, and they still decode to the same size.
    EXPECT_NE(raw, loaded);
    EXPECT_EQ(ui::Image::fromData(*raw)->size(), (ui::Size{24, 16}));
}
