/*
 * Draws PDF pages through cairo into a byte buffer and, for the renderer, saves the result to a
 * file. A context joins its thread's list of open contexts when made and leaves it in close(),
 * which ends the last page, lets cairo flush into the buffer and hands the bytes over. PdfRenderer
 * runs the caller's drawing code between those two steps.
 */
#include "ui/PdfContext.h"

#include <cairo-pdf.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace ui {

namespace {

constexpr std::string_view cocoaErrorDomain = "NSCocoaErrorDomain";
constexpr long fileWriteUnknownError = 512;

fnd::Error writeError(const std::string& description) {
    return fnd::Error(std::string(cocoaErrorDomain), fileWriteUnknownError,
                      {{std::string(fnd::Error::localizedDescriptionKey), description}});
}

// Cairo calls this with each piece of output, the last of them while the surface is being
// finished.
cairo_status_t appendToData(void* closure, const unsigned char* bytes, unsigned int length) {
    auto* data = static_cast<fnd::Data*>(closure);
    data->insert(data->end(), bytes, bytes + length);
    return CAIRO_STATUS_SUCCESS;
}

// A document of no pages, which cairo cannot write: it always finishes with at least one page.
fnd::Data emptyDocument() {
    std::string text = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    for (const char* object : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ ] /Count 0 >>"}) {
        // The offset is noted before the object is appended, since the cross-reference table needs
        // the byte where each object starts. The header line takes 9 bytes, so object 1 starts at
        // 9.
        offsets.push_back(text.size());
        text += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
    }
    std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // A cross-reference entry has to be exactly 20 bytes long, hence the zero padding and the
        // space before the newline: offset 9 gives "0000000009 00000 n " and a newline.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        text += entry;
    }
    text += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return fnd::Data(text.begin(), text.end());
}

// The open contexts of this thread, the current one last.
thread_local std::vector<PdfContext*> openPdfContexts;

} // namespace

PdfContext* PdfContext::current() {
    return openPdfContexts.empty() ? nullptr : openPdfContexts.back();
}

PdfContext::PdfContext(const Rect& bounds) : bounds_(bounds.standardized()) {
    // Cairo keeps the address of data_ and writes there until the surface is finished, so the
    // context must stay where it is in memory.
    surface_ = cairo_pdf_surface_create_for_stream(appendToData, &data_, bounds_.width(), bounds_.height());
    cairo_ = cairo_create(surface_);
    openPdfContexts.push_back(this);
}

PdfContext::~PdfContext() {
    if (!closed_) {
        (void)close();
    }
}

void PdfContext::beginPage() {
    beginPage(bounds_);
}

void PdfContext::beginPage(const Rect& pageBounds) {
    if (closed_) {
        return;
    }
    // The old page has to be shown before the size is set, because a new size must reach cairo
    // before anything is drawn on the page it is for.
    endPage();
    Rect r = pageBounds.standardized();
    cairo_pdf_surface_set_size(surface_, r.width(), r.height());
    cairo_save(cairo_);
    // Moves the page's own origin to the corner of the paper: with bounds starting at (10, 20), a
    // point drawn at (10, 20) lands at the top left. The save before it lets endPage() undo the
    // shift, so shifts do not add up from page to page.
    cairo_translate(cairo_, -r.minX(), -r.minY());
    page_.emplace(cairo_);
    ++pageCount_;
}

GraphicsContext& PdfContext::graphicsContext() {
    if (!page_) {
        beginPage();
    }
    return *page_;
}

void PdfContext::endPage() {
    if (page_) {
        page_.reset();
        cairo_restore(cairo_);
        // Shown explicitly: cairo would drop a last page that has nothing on it.
        cairo_show_page(cairo_);
    }
}

// Call it on the thread that made the context, as the list of open contexts is per thread. A
// second call gives an error.
std::expected<fnd::Data, fnd::Error> PdfContext::close() {
    if (closed_) {
        return std::unexpected(writeError("The PDF context is already closed."));
    }
    // Removed by value and not popped, since contexts may be closed in another order than they
    // were opened.
    std::erase(openPdfContexts, this);
    endPage();
    cairo_destroy(cairo_);
    cairo_surface_finish(surface_);
    // Read after finishing, which can still fail, and before the surface is released.
    cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    // Set before the status is checked, so that after a failed close the destructor does not
    // release the cairo objects again.
    closed_ = true;
    if (status != CAIRO_STATUS_SUCCESS) {
        return std::unexpected(writeError(cairo_status_to_string(status)));
    }
    if (pageCount_ == 0) {
        return emptyDocument();
    }
    return std::move(data_);
}

std::expected<fnd::Data, fnd::Error> PdfRenderer::pdfData(const std::function<void(PdfContext&)>& actions) const {
    PdfContext context(bounds_);
    if (actions) {
        actions(context);
    }
    // Drawing code that closes the context itself makes this return the "already closed" error.
    return context.close();
}

std::expected<void, fnd::Error> PdfRenderer::writePdf(const std::filesystem::path& path,
                                                      const std::function<void(PdfContext&)>& actions) const {
    auto data = pdfData(actions);
    if (!data) {
        return std::unexpected(data.error());
    }
    // The temporary file sits beside the target so that the rename stays within one file system
    // and replaces the target in one step.
    std::string temporary = path.string() + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return std::unexpected(writeError("The PDF file could not be created."));
    }
    std::size_t written = 0;
    while (written < data->size()) {
        ssize_t n = ::write(fd, data->data() + written, data->size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The bytes are synced before the rename, so the target's name is not given to a file whose
    // content has not reached the disk. The descriptor is closed even when this fails.
    bool ok = written == data->size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return std::unexpected(writeError("The PDF file could not be written."));
    }
    return {};
}

} // namespace ui
