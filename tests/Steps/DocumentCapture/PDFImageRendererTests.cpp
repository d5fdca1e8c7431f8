/*
 * Renders images into a PDF in the caches directory and looks at both the document and what is
 * left on disk. The renderer writes to an ephemeral file first and then stores the result under
 * the final name, so the tests list the directory after success and after failure. Each one sets
 * up a temporary container before rendering, because the renderer finds its directories through
 * the shared file manager and not through a parameter.
 */
#include "Components/ImageHelpers.h"
#include "Configuration/Localizations.h"
#include "Steps/DocumentCapture/PDFImageRenderer.h"
#include "foundation/FileManager.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using brivant::PDFImageRenderer;
using brivant::PDFImageRenderError;

namespace {

// The colour of a page at a point given as fractions of its width and height, drawn on white.
ui::Bitmap::Pixel colourAt(const pdf::Page& page, double x, double y) {
    // The thumbnail has a tenth of the page's size, so a page of 1000 by 1200 is sampled on about
    // 100 by 120 pixels.
    auto box = page.bounds(pdf::DisplayBox::mediaBox);
    auto thumbnail = page.thumbnail(ui::Size{box.width() / 10, box.height() / 10}, pdf::DisplayBox::mediaBox);
    const auto& bitmap = thumbnail->bitmap();
    // Scaling by the width less one keeps a fraction of 1 on the last pixel. With 100 pixels
    // across, 0.98 gives 97.
    return bitmap.pixel(int(x * (bitmap.width() - 1)), int(y * (bitmap.height() - 1)));
}

// The limits allow for small colour changes in drawing. White fails here as well, since its green
// and blue are high.
bool isRed(const ui::Bitmap::Pixel& p) {
    return p.red > 200 && p.green < 60 && p.blue < 60;
}
bool isBlue(const ui::Bitmap::Pixel& p) {
    return p.blue > 200 && p.red < 60 && p.green < 60;
}
bool isWhite(const ui::Bitmap::Pixel& p) {
    return p.red > 240 && p.green > 240 && p.blue > 240;
}

// A directory that cannot be read gives an empty list, the same as one with nothing in it.
std::vector<std::string> entries(const std::filesystem::path& directory) {
    return fnd::FileManager::defaultManager()->contentsOfDirectory(directory).value_or(std::vector<std::string>{});
}

// The shared manager of a host: stores as the platform does and notes what it was asked to protect.
class RecordingFileManager : public fnd::FileManager {
public:
    using FileManager::FileManager;
    std::vector<std::pair<Path, fnd::FileProtection>> created;

    // Notes the request before passing it on, so an attempt that fails is recorded too.
    std::expected<void, fnd::Error> createFile(const Path& path, const fnd::Data& contents,
                                               fnd::FileProtection protection) override {
        created.emplace_back(path, protection);
        return FileManager::createFile(path, contents, protection);
    }
};

} // namespace

// One image is the wider and the other the higher, so the common page size of 1000 by 1200 belongs
// to neither. Each page then has a blank part, which shows where its image was placed and that it
// was not stretched.
TEST(PDFImageRenderer, EveryPageTakesTheLargestWidthAndHeightAndEachImageSitsTopLeftAtItsOwnSize) {
    testsupport::TemporaryContainer container;
    auto shared = std::make_shared<RecordingFileManager>(container.root());
    // Replaces the container's manager with one on the same root, so the paths stay the same but
    // the store is recorded.
    fnd::FileManager::setShared(shared);
    const auto caches = container.manager()->cachesDirectory();

    auto url = PDFImageRenderer().renderImages({brivant::coloredImage(ui::Size{1000, 800}, ui::Color::rgba(1, 0, 0)),
                                                brivant::coloredImage(ui::Size{600, 1200}, ui::Color::rgba(0, 0, 1))},
                                               "scan");
    ASSERT_TRUE(url.has_value()) << url.error().localizedDescription();
    EXPECT_EQ(std::filesystem::path(url->path()), caches / "scan.pdf");
    EXPECT_EQ(entries(caches), std::vector<std::string>{"scan.pdf"}) << "the ephemeral file is gone";
    // One entry: the final file is the only one created through the manager, and the ephemeral
    // file does not pass through createFile.
    ASSERT_EQ(shared->created.size(), 1u) << "stored through the shared manager";
    EXPECT_EQ(shared->created[0].first, caches / "scan.pdf");
    EXPECT_EQ(shared->created[0].second, fnd::FileProtection::complete);
    struct stat info {};
    ASSERT_EQ(::stat((caches / "scan.pdf").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits: 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto document = pdf::Document::create(*url);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 2);
    for (int index = 0; index < 2; ++index) {
        auto box = document->page(index)->bounds(pdf::DisplayBox::mediaBox);
        // The width is the larger of 1000 and 600, the height the larger of 800 and 1200.
        EXPECT_EQ(box.size, (ui::Size{1000, 1200})) << "page " << index;
    }
    // 800 of 1200 points red from the top, then blank; 600 of 1000 blue from the left, then blank.
    auto first = document->page(0);
    EXPECT_TRUE(isRed(colourAt(*first, 0.02, 0.02)));
    // At 0.6 of the height the point lies 720 down, inside the 800 of the image; at 0.72 it lies
    // 864 down, below it.
    EXPECT_TRUE(isRed(colourAt(*first, 0.98, 0.6)));
    EXPECT_TRUE(isWhite(colourAt(*first, 0.5, 0.72)));
    auto second = document->page(1);
    EXPECT_TRUE(isBlue(colourAt(*second, 0.02, 0.98)));
    // 0.55 of the width is 550, inside the 600 of the image; 0.65 is 650, to the right of it.
    EXPECT_TRUE(isBlue(colourAt(*second, 0.55, 0.5)));
    EXPECT_TRUE(isWhite(colourAt(*second, 0.65, 0.5)));
}

// The empty render comes second on purpose. If it left the old file in place, the document would
// still have two pages.
TEST(PDFImageRenderer, NoImagesGiveADocumentWithoutPagesAndTheSamePrefixReplacesTheFile) {
    testsupport::TemporaryContainer container;
    PDFImageRenderer renderer;
    auto twoPages = renderer.renderImages({brivant::coloredImage(ui::Size{10, 10}, ui::Color::rgba(1, 0, 0)),
                                           brivant::coloredImage(ui::Size{10, 10}, ui::Color::rgba(1, 0, 0))},
                                          "scan");
    ASSERT_TRUE(twoPages.has_value());
    auto empty = renderer.renderImages({}, "scan");
    ASSERT_TRUE(empty.has_value()) << empty.error().localizedDescription();
    EXPECT_EQ(empty->path(), twoPages->path());
    auto bytes = container.manager()->contents(empty->path());
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GT(bytes->size(), 4u);
    // The file is a real PDF even without pages; it starts with the format's signature.
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "%PDF");
    auto document = pdf::Document::create(*bytes);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->pageCount(), 0);
    EXPECT_EQ(entries(container.manager()->cachesDirectory()), std::vector<std::string>{"scan.pdf"});
}

// The prefixes try to climb out of the caches, to start from the root, or to name the parent
// directory. Each has to end up as a plain file directly in the caches.
TEST(PDFImageRenderer, APrefixThatNamesAPathStaysOneFileInTheCaches) {
    testsupport::TemporaryContainer container;
    const auto caches = container.manager()->cachesDirectory();
    for (const std::string prefix : {"../../Documents/x", "/etc/scan", ".."}) {
        SCOPED_TRACE(prefix);
        auto url =
            PDFImageRenderer().renderImages({brivant::coloredImage(ui::Size{4, 4}, ui::Color::rgba(0, 0, 1))}, prefix);
        ASSERT_TRUE(url.has_value()) << url.error().localizedDescription();
        EXPECT_EQ(std::filesystem::path(url->path()).parent_path(), caches);
        EXPECT_TRUE(std::filesystem::is_regular_file(url->path()));
    }
    EXPECT_EQ(entries(container.manager()->documentsDirectory()), std::vector<std::string>{});
    // Three prefixes and three files: they stay apart and do not overwrite each other.
    EXPECT_EQ(entries(caches).size(), 3u);
}

// Fails at three points in turn: finding the directory, storing the final file and writing the
// ephemeral one. Obstacles are put on disk for this, each in a container of its own.
TEST(PDFImageRenderer, FailuresReturnNoURLAndLeaveNoEphemeralFile) {
    const auto page = brivant::coloredImage(ui::Size{20, 20}, ui::Color::rgba(1, 0, 0));
    {
        SCOPED_TRACE("no caches directory");
        testsupport::TemporaryContainer container;
        // The root has to exist before the blocking file can be written into it.
        std::filesystem::create_directories(container.root());
        std::ofstream(container.root() / "Library") << "a file where the library should be";
        auto url = PDFImageRenderer().renderImages({page}, "scan");
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error(), brivant::toError(PDFImageRenderError::pathNotFound));
        EXPECT_EQ(url.error().localizedDescription(), brivant::localizations::pdfImageRender::generalError());
    }
    {
        SCOPED_TRACE("the final file cannot be stored");
        testsupport::TemporaryContainer container;
        const auto caches = container.manager()->cachesDirectory();
        // A directory with something in it takes the final name, so no file can be stored there.
        std::filesystem::create_directories(caches / "scan.pdf" / "kept");
        auto url = PDFImageRenderer().renderImages({page}, "scan");
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error().domain(), fnd::FileError::domain);
        // The listing has no ephemeral file, so it was removed even though the step after it
        // failed.
        EXPECT_EQ(entries(caches), std::vector<std::string>{"scan.pdf"});
        EXPECT_TRUE(std::filesystem::is_directory(caches / "scan.pdf" / "kept"));
    }
    {
        SCOPED_TRACE("the PDF cannot be written");
        testsupport::TemporaryContainer container;
        const auto caches = container.manager()->cachesDirectory();
        // This time the directory takes the ephemeral name, and the render fails before it gets to
        // the final one.
        std::filesystem::create_directories(caches / "ephemeral_scan.pdf" / "kept");
        auto url = PDFImageRenderer().renderImages({page}, "scan");
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(entries(caches), std::vector<std::string>{"ephemeral_scan.pdf"}) << "nothing at the final path";
        EXPECT_TRUE(std::filesystem::is_directory(caches / "ephemeral_scan.pdf" / "kept")) << "not ours to remove";
    }
}
