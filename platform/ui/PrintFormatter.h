#pragma once

#include "ui/Geometry.h"

#include <memory>

namespace ui {

class PrintPageRenderer;

// Lays content out over printed pages and draws one page at a time into the current PDF context.
class PrintFormatter : public std::enable_shared_from_this<PrintFormatter> {
public:
    virtual ~PrintFormatter() = default;

    // The renderer's page on which this content begins.
    int startPage() const { return startPage_; }
    void setStartPage(int page) { startPage_ = page < 0 ? 0 : page; }
    std::shared_ptr<PrintPageRenderer> printPageRenderer() const { return renderer_.lock(); }

    // How many pages the content takes when each page shows a rectangle of this size.
    virtual int pageCount(const Rect& contentRect) = 0;
    // Draws the formatter's own page (counted from its first) into the rectangle of the current PDF context.
    virtual void draw(const Rect& rect, int pageIndex) = 0;

private:
    friend class PrintPageRenderer;
    int startPage_ = 0;
    std::weak_ptr<PrintPageRenderer> renderer_;
};

} // namespace ui
