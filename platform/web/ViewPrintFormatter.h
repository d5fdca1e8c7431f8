#pragma once

#include "ui/PrintFormatter.h"

#include <memory>
#include <optional>

namespace web {

class WebView;

// Prints a web view's page through WebKit's print operation, as a PDF whose pages have the content rectangle's
// size and no margins, and draws those pages as vectors into the current PDF context.
class ViewPrintFormatter : public ui::PrintFormatter {
public:
    explicit ViewPrintFormatter(std::weak_ptr<WebView> view) : view_(std::move(view)) {}

    // Waits for the engine, at most `printTimeLimit`; 0 when printing fails.
    int pageCount(const ui::Rect& contentRect) override;
    void draw(const ui::Rect& rect, int pageIndex) override;

    static constexpr double printTimeLimit = 30;

private:
    std::weak_ptr<WebView> view_;
    std::optional<ui::Size> printedSize_;
    // The print backend's own PDF, drawn here rather than by the PDF worker: it is made in this process, and only
    // drawn in place does it stay vectors and text.
    std::shared_ptr<void> printed_;
    int printedPages_ = 0;
};

} // namespace web
