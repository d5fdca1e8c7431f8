#pragma once

#include "Pollaris/Common/Screens/PLQHTMLPDFPageRenderer.h"
#include "dispatch/Timer.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "ui/Geometry.h"
#include "web/WebView.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// Turns HTML into PDF data: loads it into an off-screen web view, waits for the document, and prints it in pages
// of `pageSize` through its page renderer (margins, page numbers). A write keeps the writer alive until its
// handler has been called, once. Main thread only.
class PLQHTMLPDFWriter : public web::NavigationDelegate, public std::enable_shared_from_this<PLQHTMLPDFWriter> {
public:
    using CompletionBlock = std::function<void(std::expected<fnd::Data, fnd::Error>)>;

    static std::shared_ptr<PLQHTMLPDFWriter> create() { return std::make_shared<PLQHTMLPDFWriter>(); }

    // A4 where the current locale measures in metric units, else US Letter.
    static ui::Size defaultPageSize();
    static constexpr double defaultMargin = 18;
    static constexpr double headerAndFooterHeight = 25;
    // How long an incomplete document may still settle before it is printed.
    static constexpr double incompleteDocumentDelay = 1.0;

    // Starts a write: page size and margins go back to their defaults (set them afterwards to change this write).
    void writePDFFromHTML(const std::string& html, CompletionBlock completionBlock);

    ui::Size pageSize = defaultPageSize();
    ui::EdgeInsets pageMargins{defaultMargin, defaultMargin, defaultMargin, defaultMargin};
    // A load that neither finishes nor fails within this many seconds ends the write with an error.
    double loadTimeout = 30;

    // Made on first render and kept.
    const std::shared_ptr<PLQHTMLPDFPageRenderer>& printRenderer() const { return printRenderer_; }
    void setPrintRenderer(std::shared_ptr<PLQHTMLPDFPageRenderer> renderer) { printRenderer_ = std::move(renderer); }
    const std::shared_ptr<web::WebView>& webView() const { return webView_; }
    const std::optional<fnd::Data>& data() const { return data_; }
    const std::optional<fnd::Error>& error() const { return error_; }
    const CompletionBlock& completionBlock() const { return completionBlock_; }

    void didFinish(web::WebView& webView) override;
    void didFail(web::WebView& webView, const fnd::Error& error) override;
    // Renders without checking the document again.
    void timeout();

private:
    void savePDF();
    void fail(const fnd::Error& error);
    void finish(std::expected<fnd::Data, fnd::Error> outcome);
    void cancelTimers();

    std::shared_ptr<PLQHTMLPDFWriter> selfRetain_;
    std::shared_ptr<PLQHTMLPDFPageRenderer> printRenderer_;
    std::shared_ptr<web::WebView> webView_;
    std::optional<fnd::Data> data_;
    std::optional<fnd::Error> error_;
    CompletionBlock completionBlock_;
    std::shared_ptr<dispatch::Timer> renderTimer_;
    std::shared_ptr<dispatch::Timer> loadTimer_;
    // Counts writes, so answers about an earlier one are dropped.
    std::uint64_t write_ = 0;
};

} // namespace pollaris
