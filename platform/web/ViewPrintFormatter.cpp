/*
 * Turns a web view's page into an in-memory PDF and draws single pages of it. pageCount does the
 * work: it has the engine print to a temporary file, blocks until that ends, and keeps the parsed
 * document with the size it was made for. draw uses that stored document, so pageCount must have
 * succeeded first.
 */
#include "web/ViewPrintFormatter.h"

#include "dispatch/Clock.h"
#include "ui/PdfContext.h"
#include "web/Engine.h"
#include "web/WebView.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <poppler.h>

namespace web {

namespace {

// One print run: the engine fills it in, the caller waits for it.
struct PrintRun {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool failed = false;
};

} // namespace

int ViewPrintFormatter::pageCount(const ui::Rect& contentRect) {
    auto size = contentRect.size;
    // The last result serves as long as the size is the same. A failed run stores no size, so the
    // next call prints again.
    if (printedSize_ && *printedSize_ == size && printed_) {
        return printedPages_;
    }
    printed_.reset();
    printedPages_ = 0;
    printedSize_.reset();
    auto view = view_.lock();
    auto& engine = Engine::shared();
    if (!view || engine.startError() || size.width <= 0 || size.height <= 0) {
        return 0;
    }
    // A private directory for the file the print backend writes.
    std::string pattern = (std::filesystem::temp_directory_path() / "brivant-print-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 0;
    }
    std::filesystem::path directory = pattern;
    auto file = directory / "page.pdf";
    // Shared with the callback, which may still come after the wait below has timed out and this
    // function has returned.
    auto run = std::make_shared<PrintRun>();
    view->printToFile(size, "file://" + file.string(), [run](bool failed) {
        std::lock_guard lock(run->mutex);
        run->failed = failed;
        run->finished = true;
        run->done.notify_all();
    });
    bool finished = false, failed = true;
    {
        std::unique_lock lock(run->mutex);
        // The predicate covers a callback that ran before the wait began, and spurious wake-ups.
        // On a timeout `finished` is false and the file is not read.
        finished = run->done.wait_for(lock, dispatch::Seconds(printTimeLimit), [&] { return run->finished; });
        failed = run->failed;
    }
    if (finished && !failed) {
        std::ifstream in(file, std::ios::binary);
        std::string data{std::istreambuf_iterator<char>(in), {}};
        // Copies the data, so the document needs neither the string nor the file, and the
        // directory can be deleted below.
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
        g_bytes_unref(bytes);
        if (document != nullptr) {
            printedPages_ = poppler_document_get_n_pages(document);
            printed_ = std::shared_ptr<void>(document, [](void* held) { g_object_unref(held); });
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    if (!printed_) {
        return 0;
    }
    printedSize_ = size;
    return printedPages_;
}

void ViewPrintFormatter::draw(const ui::Rect& rect, int pageIndex) {
    auto* pdfContext = ui::PdfContext::current();
    if (pdfContext == nullptr || !printed_ || pageIndex < 0 || pageIndex >= printedPages_) {
        return;
    }
    PopplerPage* page = poppler_document_get_page(static_cast<PopplerDocument*>(printed_.get()), pageIndex);
    if (page == nullptr) {
        return;
    }
    auto& context = pdfContext->graphicsContext();
    context.saveGState();
    context.clip(rect);
    // Puts the page's origin at the rectangle's corner. There is no scaling, as the page was
    // already made at the content size.
    context.translateBy(rect.minX(), rect.minY());
    poppler_page_render_for_printing(page, context.cairo());
    context.restoreGState();
    g_object_unref(page);
}

} // namespace web
