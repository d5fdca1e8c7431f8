/*
 * Runs an HTML-to-PDF write as a chain of callbacks. writePDFFromHTML starts the load, didFinish
 * asks the page for its ready state, savePDF paginates at once or after a delay, and finish passes
 * the outcome to the handler. Errors take the same exit through fail. Delayed callbacks hold the
 * writer weakly and compare write_ with the number they were started under, so one left from an
 * earlier write does nothing.
 */
#include "Pollaris/Common/Screens/PLQHTMLPDFWriter.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/Locale.h"
#include "ui/PdfContext.h"
#include "web/ViewPrintFormatter.h"

namespace pollaris {

ui::Size PLQHTMLPDFWriter::defaultPageSize() {
    // Sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches, and 595.44 by 841.68 is
    // about 8.27 by 11.69.
    return fnd::Locale::current().usesMetricSystem() ? ui::Size{595.44, 841.68} : ui::Size{612, 792};
}

void PLQHTMLPDFWriter::writePDFFromHTML(const std::string& html, CompletionBlock completionBlock) {
    cancelTimers();
    ++write_;
    pageMargins = {defaultMargin, defaultMargin, defaultMargin, defaultMargin};
    pageSize = defaultPageSize();
    data_.reset();
    error_.reset();
    // The old view loses its delegate before it is replaced, so it cannot report on a load that no
    // longer counts.
    if (webView_) {
        webView_->setNavigationDelegate(nullptr);
    }
    webView_ = web::WebView::create(ui::Rect{});
    webView_->setNavigationDelegate(shared_from_this());
    webView_->loadHTMLString(html, PLQCreateRandomBaseURL());
    selfRetain_ = shared_from_this();
    completionBlock_ = std::move(completionBlock);

    std::weak_ptr<PLQHTMLPDFWriter> weak = selfRetain_;
    auto write = write_;
    // loadTimeout is read here, so changing it after this call affects the next write. The closure
    // holds the writer weakly because the writer owns the timer.
    loadTimer_ = dispatch::Timer::scheduledTimer(dispatch::Seconds(loadTimeout), false, [weak, write] {
        auto writer = weak.lock();
        if (writer && writer->write_ == write && writer->webView_) {
            writer->fail(fnd::URLError::make(fnd::URLError::timedOut, "The request timed out."));
        }
    });
}

void PLQHTMLPDFWriter::didFinish(web::WebView& webView) {
    if (&webView != webView_.get()) {
        return;
    }
    if (loadTimer_) {
        loadTimer_->invalidate();
        loadTimer_.reset();
    }
    std::weak_ptr<PLQHTMLPDFWriter> weak = shared_from_this();
    auto write = write_;
    webView_->evaluateJavaScript("document.readyState", [weak, write](std::expected<fnd::Any, fnd::Error> state) {
        auto writer = weak.lock();
        if (!writer || writer->write_ != write || !writer->webView_) {
            return;
        }
        // A failed script or a reply that is not a string leaves text null and is treated like an
        // unfinished document: it is printed after the delay.
        const std::string* text = state ? state->getIf<std::string>() : nullptr;
        if (writer->renderTimer_) {
            writer->renderTimer_->invalidate();
            writer->renderTimer_.reset();
        }
        if (text && *text == "complete") {
            writer->savePDF();
            return;
        }
        writer->renderTimer_ =
            dispatch::Timer::scheduledTimer(dispatch::Seconds(incompleteDocumentDelay), false, [weak, write] {
                auto later = weak.lock();
                if (later && later->write_ == write) {
                    later->timeout();
                }
            });
    });
}

void PLQHTMLPDFWriter::didFail(web::WebView& webView, const fnd::Error& error) {
    if (&webView == webView_.get()) {
        fail(error);
    }
}

void PLQHTMLPDFWriter::timeout() {
    savePDF();
}

void PLQHTMLPDFWriter::savePDF() {
    // finish releases the web view, so a call to timeout() after the write has ended stops here.
    if (!webView_) {
        return;
    }
    cancelTimers();
    auto formatter = webView_->viewPrintFormatter();
    if (!printRenderer_) {
        printRenderer_ = std::make_shared<PLQHTMLPDFPageRenderer>();
        printRenderer_->pageMargins = pageMargins;
        printRenderer_->headerHeight = headerAndFooterHeight;
        printRenderer_->footerHeight = headerAndFooterHeight;
    }
    printRenderer_->addPrintFormatter(formatter, 0);
    // std::expected needs a starting value; this placeholder error is replaced by what close()
    // returns. The inner block destroys the PDF context before the handler runs.
    std::expected<fnd::Data, fnd::Error> data = std::unexpected(fnd::Error("PLQHTMLPDFWriter", 0));
    {
        ui::PdfContext pdf(ui::Rect({0, 0}, pageSize));
        printRenderer_->prepareForDrawingPages({0, 1});
        int pages = printRenderer_->numberOfPages();
        auto printable = printRenderer_->printableRect();
        for (int page = 0; page < pages; ++page) {
            pdf.beginPage();
            printRenderer_->drawPage(page, printable);
        }
        data = pdf.close();
    }
    if (!data) {
        fail(data.error());
        return;
    }
    data_ = *data;
    finish(*data);
}

void PLQHTMLPDFWriter::fail(const fnd::Error& error) {
    cancelTimers();
    error_ = error;
    finish(std::unexpected(error));
}

void PLQHTMLPDFWriter::finish(std::expected<fnd::Data, fnd::Error> outcome) {
    if (webView_) {
        webView_->setNavigationDelegate(nullptr);
        webView_.reset();
    }
    // The handler may start another write: it is taken first, and this one's self reference dropped last.
    auto keep = std::move(selfRetain_);
    auto handler = std::move(completionBlock_);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    completionBlock_ = nullptr;
    if (handler) {
        handler(std::move(outcome));
    }
}

void PLQHTMLPDFWriter::cancelTimers() {
    // Iterates over pointers to the two members, so that reset clears the members and not copies.
    for (auto* timer : {&renderTimer_, &loadTimer_}) {
        if (*timer) {
            (*timer)->invalidate();
            timer->reset();
        }
    }
}

} // namespace pollaris
