#pragma once

// What a document's pages may hold before poppler is given them; for this area's sources only.

#include <qpdf/QPDF.hh>

#include <cstddef>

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
};

// Whether everything poppler may run as content (pages, annotation appearances, forms, tiling patterns, Type 3 glyphs,
// soft masks) stays within the limits and decodes. The streams are decoded and read as they come, without being kept.
bool contentWithinLimits(QPDF& pdf, const ContentLimits& limits = {});

} // namespace pdf::detail
