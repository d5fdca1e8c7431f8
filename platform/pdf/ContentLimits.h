#pragma once

// What a document's pages may hold before poppler draws them; for this area's sources only.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class PDFDoc;

namespace pdf::detail {

struct ContentLimits {
    // poppler keeps a graphics state per unmatched `q`: 50 million of them in a 97 KB file take gigabytes.
    std::size_t maxNesting = 256;
    // The decoded content of one page or form, and of the whole document.
    std::size_t maxStreamBytes = std::size_t(64) << 20;
    std::size_t maxDocumentBytes = std::size_t(512) << 20;
    // Annotations of one page: poppler makes an object for each one when it draws the page.
    std::size_t maxAnnotations = 4096;
    // Objects, entries and annotations the walk may visit in all: 20 000 pages that each list the same 4 096
    // annotations once took minutes.
    std::size_t maxWork = 4'000'000;
    // Set when nobody waits for the answer any more: the check ends, refusing.
    const std::atomic<bool>* abandoned = nullptr;
};

// Checks what poppler may run as content to draw a document (pages, annotation appearances, forms, tiling patterns,
// Type 3 glyphs, soft masks), page by page as the pages are asked for, within limits for the whole document. Read
// with poppler's own objects and decoders, as it reads them to draw: the streams are decoded and read as they come,
// without being kept. Once past a limit, every answer is no.
class ContentCheck {
public:
    ContentCheck(PDFDoc& document, const ContentLimits& limits);
    ~ContentCheck();
    ContentCheck(const ContentCheck&) = delete;
    ContentCheck& operator=(const ContentCheck&) = delete;

    // The page (from 0); one poppler cannot make draws nothing. A page is read once.
    bool page(int index);
    // The form fields' widgets, which poppler draws whether or not a page lists them.
    bool form();
    // Every page and the form.
    bool all();
    // poppler rebuilt the file's object table: what was read before is read again when next asked for.
    void tableRebuilt();

private:
    class Walk;
    bool run(int index);

    PDFDoc& document_;
    ContentLimits limits_;
    std::unique_ptr<Walk> walk_;
    std::vector<bool> checked_;
    bool formChecked_ = false;
    bool refused_ = false;
};

// Every page and the form, at once.
bool contentWithinLimits(PDFDoc& document, const ContentLimits& limits = {});

} // namespace pdf::detail
