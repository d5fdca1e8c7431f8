#pragma once

#include "pdf/Document.h"
#include "pdf/Page.h"
#include "pdf/Selection.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace pdf {

enum class DisplayMode { singlePage, singlePageContinuous };

// Shows a document's pages: one at a time, or all of them one below the other, scrolled in an inner scroll view.
// The document view holds the laid-out pages at the scale factor. Page points are in page space (y upwards), view
// points in this view's bounds. Main thread only.
class View : public fnd::Subclass<View, ui::View>, public ui::ScrollViewDelegate {
public:
    static void describe(fnd::ClassBuilder<View>& builder) { builder.name("PDFView"); }
    static std::shared_ptr<View> create(const ui::Rect& frame = {});
    View();
    explicit View(const ui::Rect& frame);

    // Space between pages in the continuous mode, in points at scale 1.
    static constexpr double pageSpacing = 8;
    // The background shown around the pages, in view points: at least this much beside, above and below them.
    static constexpr double pageMargin = 8;
    // The most pages one draw paints, however small they are shown.
    static constexpr int maxPagesDrawn = 64;

    const std::shared_ptr<Document>& document() const { return document_; }
    // Goes to the first page, clears the selection and lays the pages out.
    void setDocument(std::shared_ptr<Document> document);

    bool autoScales() const { return autoScales_; }
    // Keeps the scale at the size-to-fit factor whenever the layout changes.
    void setAutoScales(bool autoScales);
    DisplayMode displayMode() const { return displayMode_; }
    void setDisplayMode(DisplayMode mode);
    DisplayBox displayBox() const { return displayBox_; }
    void setDisplayBox(DisplayBox box);

    double scaleFactor() const { return scaleFactor_; }
    // Clamped to the minimum and maximum; turns automatic scaling off.
    void setScaleFactor(double scale);
    double minScaleFactor() const { return minScaleFactor_; }
    void setMinScaleFactor(double scale);
    double maxScaleFactor() const { return maxScaleFactor_; }
    void setMaxScaleFactor(double scale);
    // The scale that fits the widest page's width within the margins (the current page whole in the single-page
    // mode); 1 without a document or bounds.
    double scaleFactorForSizeToFit() const;
    void sizeToFit();

    std::shared_ptr<Page> currentPage() const;
    // Shows the page: the single-page mode switches to it, the continuous mode scrolls its top into view.
    void go(const std::shared_ptr<Page>& page);
    // Shows the page, then scrolls the rectangle of it (in page space) into view, its top first when it does not fit.
    void go(const ui::Rect& pageRect, const std::shared_ptr<Page>& page);

    const std::shared_ptr<ui::View>& documentView() const { return documentView_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    // The page under a view point; with `nearest`, the closest laid-out page when the point is on none.
    std::shared_ptr<Page> page(ui::Point viewPoint, bool nearest) const;
    ui::Point convert(ui::Point viewPoint, const Page& page) const;
    ui::Point convert(ui::Point pagePoint, const Page& page, bool toView) const;
    ui::Rect convert(const ui::Rect& pageRect, const Page& page, bool toView) const;

    const std::optional<Selection>& currentSelection() const { return currentSelection_; }
    // Scrolls the selection into view (animated when asked).
    void setCurrentSelection(std::optional<Selection> selection, bool animate = false);

    void layoutSubviews() override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // --- For the document view
    void drawPages(ui::GraphicsContext& context, const ui::Rect& rect);

private:
    struct Slot {
        int index;
        ui::Rect rect; // in the document view at scale 1, y downwards
    };
    // Adds the scroll and document views once this view is held by a shared_ptr.
    void install();
    void layoutDocument();
    // Asks for the pages a new document shows first, once it is laid out in a window; see Page::prepareWhole.
    void prepareFirstPages();
    std::vector<Slot> slots() const;
    const Slot* slot(const Page& page) const;
    // Page space to the document view at scale 1.
    ui::AffineTransform pageTransform(const Slot& slot) const;
    // Scrolls the page's rectangle (page space) into view.
    void scrollToVisible(const Slot& slot, const ui::Rect& pageRect, bool animate);
    // Each page's box as shown (rotation applied), read once per document and box: pages are made only when shown.
    const std::vector<ui::Size>& pageSizes() const;
    void updateCurrentPageFromScroll();

    std::shared_ptr<Document> document_;
    bool autoScales_ = false;
    DisplayMode displayMode_ = DisplayMode::singlePageContinuous;
    DisplayBox displayBox_ = DisplayBox::cropBox;
    double scaleFactor_ = 1;
    double minScaleFactor_ = 0.25;
    double maxScaleFactor_ = 5;
    int currentIndex_ = 0;
    std::optional<Selection> currentSelection_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> documentView_;
    std::vector<Slot> slots_;
    mutable std::vector<ui::Size> pageSizes_;
    bool firstPagesAsked_ = false;
};

enum class ThumbnailLayoutMode { vertical, horizontal };

// A strip of page thumbnails of a PDF view's document; the current page's is outlined and a tap goes to a page.
class ThumbnailView : public fnd::Subclass<ThumbnailView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<ThumbnailView>& builder) { builder.name("PDFThumbnailView"); }
    static std::shared_ptr<ThumbnailView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    static constexpr double spacing = 4;
    // The most thumbnails one draw paints.
    static constexpr int maxThumbnailsDrawn = 64;

    std::shared_ptr<pdf::View> pdfView() const { return pdfView_.lock(); }
    void setPdfView(const std::shared_ptr<pdf::View>& view);
    ui::Size thumbnailSize() const { return thumbnailSize_; }
    void setThumbnailSize(ui::Size size);
    ThumbnailLayoutMode layoutMode() const { return layoutMode_; }
    void setLayoutMode(ThumbnailLayoutMode mode);

    // Where the page's thumbnail cell lies in this view.
    ui::Rect thumbnailFrame(int pageIndex) const;

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
    void layoutSubviews() override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    std::weak_ptr<pdf::View> pdfView_;
    // The document whose first thumbnails were asked for as the strip was laid out.
    std::weak_ptr<Document> asked_;
    ui::Size thumbnailSize_{40, 40};
    ThumbnailLayoutMode layoutMode_ = ThumbnailLayoutMode::vertical;
};

} // namespace pdf
