/*
 * Draws documents into memory or a file and inspects the raw PDF text for page objects, sizes and
 * offsets. A context takes any number of begun pages and then one close, which yields the bytes.
 */
#include "ui/PdfContext.h"

#include "support/TempDirectory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

using ui::PdfContext;
using ui::PdfRenderer;
using ui::Rect;

namespace {

// The text for a page is also the start of "/Type /Pages", the page tree node. Comparing 12
// characters tells them apart, and the node adds 0 to the count.
int countPages(const fnd::Data& pdf) {
    std::string text = fnd::stringFromData(pdf);
    int pages = 0;
    for (auto at = text.find("/Type /Page"); at != std::string::npos; at = text.find("/Type /Page", at + 1)) {
        pages += text.compare(at, 12, "/Type /Pages") != 0;
    }
    return pages;
}

} // namespace

TEST(PdfContext, WritesOnePageObjectPerPageWithItsSize) {
    PdfContext context(Rect(0, 0, 200, 100));
    context.beginPage();
    context.graphicsContext().setFillColor(ui::Color::systemRed());
    context.graphicsContext().fill(Rect(10, 10, 50, 50));
    // Beginning a page ends the one before it. The size given here is for this page alone; the
    // next returns to the default of 200 × 100.
    context.beginPage(Rect(0, 0, 300, 400));
    context.graphicsContext().fill(Rect(0, 0, 10, 10));
    context.beginPage();
    auto pdf = context.close();
    ASSERT_TRUE(pdf);
    std::string text = fnd::stringFromData(*pdf);
    EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(countPages(*pdf), 3);
    EXPECT_EQ(context.pageCount(), 3);
    EXPECT_NE(text.find("/MediaBox [ 0 0 300 400 ]"), std::string::npos);
    EXPECT_NE(text.find("/MediaBox [ 0 0 200 100 ]"), std::string::npos);
    // The document was handed over by the first close, so a second one yields nothing.
    EXPECT_FALSE(context.close());
}

TEST(PdfContext, ADocumentWithoutABegunPageHasNoPage) {
    auto pdf = PdfRenderer(Rect()).pdfData([](PdfContext&) {});
    ASSERT_TRUE(pdf);
    std::string text = fnd::stringFromData(*pdf);
    EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(countPages(*pdf), 0);
    EXPECT_NE(text.find("/Count 0"), std::string::npos);
    // The cross-reference table points at each object.
    auto xref = std::stoul(text.substr(text.rfind("startxref\n") + 10));
    EXPECT_EQ(text.compare(xref, 4, "xref"), 0);
    for (const char* object : {"1 0 obj", "2 0 obj"}) {
        char entry[24];
        // A table entry is the object's byte offset padded to ten digits, then a five-digit
        // generation and n for an object in use.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n", text.find(object));
        EXPECT_NE(text.find(entry, xref), std::string::npos) << object;
    }
}

TEST(PdfRenderer, WritesTheFileForTheOwnerOnly) {
    testsupport::TempDirectory dir;
    auto path = dir.path() / "scan.pdf";
    PdfRenderer renderer(Rect(0, 0, 100, 100));
    auto written = renderer.writePdf(path, [](PdfContext& context) {
        for (int i = 0; i < 2; ++i) {
            context.beginPage();
            context.graphicsContext().fill(Rect(0, 0, 10, 10));
        }
    });
    ASSERT_TRUE(written);
    std::ifstream in(path, std::ios::binary);
    fnd::Data bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(countPages(bytes), 2);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The finished file is the only entry, so no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    // A missing parent directory is reported as an error, not created.
    auto missingDirectory = renderer.writePdf(dir.path() / "nowhere" / "scan.pdf", {});
    ASSERT_FALSE(missingDirectory);
    EXPECT_EQ(missingDirectory.error().code(), 512);
}
