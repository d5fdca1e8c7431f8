#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "ui/GraphicsContext.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

// A PDF document drawn page by page into memory (a cairo PDF surface). Coordinates on a page are in points from the
// page's top left. While open it is its thread's current PDF context (the latest one opened).
class PdfContext {
public:
    // The open context most recently made on this thread; none when there is none.
    static PdfContext* current();

    // Pages have these bounds unless a page names its own.
    explicit PdfContext(const Rect& bounds);
    ~PdfContext();
    PdfContext(const PdfContext&) = delete;
    PdfContext& operator=(const PdfContext&) = delete;

    const Rect& bounds() const { return bounds_; }
    // Ends the page being drawn, if any, and starts a new one.
    void beginPage();
    void beginPage(const Rect& pageBounds);
    // The current page's context; starts the first page when none has begun.
    GraphicsContext& graphicsContext();
    int pageCount() const { return pageCount_; }

    // Ends the document and gives its bytes, a document of no pages when none was begun; nothing can be drawn
    // afterwards.
    std::expected<fnd::Data, fnd::Error> close();

private:
    void endPage();

    Rect bounds_;
    fnd::Data data_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
    std::optional<GraphicsContext> page_;
    int pageCount_ = 0;
    bool closed_ = false;
};

// Writes a PDF from drawing code that opens its own pages.
class PdfRenderer {
public:
    explicit PdfRenderer(const Rect& bounds) : bounds_(bounds) {}

    std::expected<fnd::Data, fnd::Error> pdfData(const std::function<void(PdfContext&)>& actions) const;
    // Written atomically, readable by the owner only.
    std::expected<void, fnd::Error> writePdf(const std::filesystem::path& path,
                                             const std::function<void(PdfContext&)>& actions) const;

private:
    Rect bounds_;
};

} // namespace ui
