/*
 * Lays out a document's pages in a scroll view, draws them there, and shows a strip of thumbnails
 * that leads to them. layoutDocument() is the centre: it turns page sizes into slots (unscaled
 * points, y downwards), and drawing, scrolling, hit testing and conversion read those slots and
 * multiply or divide by the scale factor. Setters that change the document, mode, box or scale
 * therefore end in a new layout. Both views draw in two passes, asking the worker for what is
 * shown before waiting for the first of it, and are drawn again when a late page is ready.
 */
#include "pdf/View.h"

#include "ui/GraphicsContext.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace pdf {

namespace {

// The pages drawn at the PDF view's scale; it has no content of its own.
class PdfDocumentView : public fnd::Subclass<PdfDocumentView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PdfDocumentView>& builder) { builder.name("PDFDocumentView"); }
    // Weak, because the PDF view owns this view: a strong pointer back would keep both alive for
    // ever.
    std::weak_ptr<pdf::View> owner;

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override {
        if (auto view = owner.lock()) {
            view->drawPages(context, rect);
        }
    }
};

// Around the pages; the pages themselves stay paper white in either style.
const ui::Color pdfViewBackground =
    ui::Color::dynamic(ui::Color::rgba(0.82, 0.82, 0.84), ui::Color::rgba(0.17, 0.17, 0.18));
const ui::Color defaultSelectionColor = ui::Color::rgba(0.55, 0.75, 1.0);

} // namespace

// Two steps, because install() needs shared_from_this(), which does not work until a shared
// pointer owns the view.
std::shared_ptr<View> View::create(const ui::Rect& frame) {
    auto view = std::make_shared<View>(frame);
    view->install();
    return view;
}

View::View() : View(ui::Rect{}) {}

View::View(const ui::Rect& frame)
    : Subclass(frame), scrollView_(ui::ScrollView::create()), documentView_(std::make_shared<PdfDocumentView>()) {
    setBackgroundColor(pdfViewBackground);
    setClipsToBounds(true);
    // The layout adds its own margins and go() keeps offsets from 0 upwards, so insets added by
    // the scroll view would shift the pages.
    scrollView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
}

// Hooks up the subviews once; later calls return at once. A view not made by create() is hooked up
// by the first setDocument() or layoutSubviews(), when a shared pointer owns it.
void View::install() {
    if (scrollView_->superview() || weak_from_this().expired()) {
        return;
    }
    auto self = std::static_pointer_cast<View>(shared_from_this());
    std::static_pointer_cast<PdfDocumentView>(documentView_)->owner = self;
    // The aliasing constructor: the pointer leads to the delegate base but shares the view's own
    // reference count.
    scrollView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self, static_cast<ui::ScrollViewDelegate*>(this)));
    scrollView_->addSubview(documentView_);
    addSubview(scrollView_);
    setNeedsLayout();
}

// Accepts null, which leaves no slots and so an empty view. The offset goes back to the top before
// the layout, because the layout asks the worker for the pages visible at that offset.
void View::setDocument(std::shared_ptr<Document> document) {
    install();
    document_ = std::move(document);
    pageSizes_.clear();
    currentIndex_ = 0;
    currentSelection_.reset();
    firstPagesAsked_ = false;
    scrollView_->setContentOffset({0, 0});
    layoutDocument();
}

// Switching this off keeps the scale reached so far; switching it on fits the pages at once.
void View::setAutoScales(bool autoScales) {
    autoScales_ = autoScales;
    layoutDocument();
}

void View::setDisplayMode(DisplayMode mode) {
    if (displayMode_ == mode) {
        return;
    }
    // Taken before the layout and gone to after it: the same offset means another place once the
    // slots are arranged differently.
    auto current = currentPage();
    displayMode_ = mode;
    layoutDocument();
    go(current);
}

void View::setDisplayBox(DisplayBox box) {
    displayBox_ = box;
    // The cached sizes are those of one box, so another box needs them read again.
    pageSizes_.clear();
    layoutDocument();
}

// Turns automatic scaling off even when the scale stays the same; otherwise the next layout would
// replace the scale chosen here.
void View::setScaleFactor(double scale) {
    autoScales_ = false;
    // std::clamp needs a lower bound that is not above the upper one, hence the inner maximum.
    auto clamped = std::clamp(scale, minScaleFactor_, std::max(minScaleFactor_, maxScaleFactor_));
    if (clamped == scaleFactor_) {
        return;
    }
    // The point at the top of the visible area stays there.
    auto offset = scrollView_->contentOffset();
    auto origin = documentView_->frame().origin;
    // The visible top left in unscaled slot points. With the document view at y 20 and scale 1, an
    // offset of 520 gives 500; at scale 2 the offset becomes 500 * 2 + 20 = 1020.
    ui::Point anchor{(offset.x - origin.x) / scaleFactor_, (offset.y - origin.y) / scaleFactor_};
    scaleFactor_ = clamped;
    layoutDocument();
    // Read again, since the layout centres the pages anew and may have moved the document view.
    origin = documentView_->frame().origin;
    // An anchor in the margin is negative and can end below 0: from offset 0, origin 20 and scale
    // 1 it is -20, which at scale 2 gives -20 and is raised to 0.
    scrollView_->setContentOffset(
        {std::max(0.0, anchor.x * scaleFactor_ + origin.x), std::max(0.0, anchor.y * scaleFactor_ + origin.y)});
}

void View::setMinScaleFactor(double scale) {
    // The scale stays above zero because the conversions divide by it.
    minScaleFactor_ = std::max(0.01, scale);
    if (scaleFactor_ < minScaleFactor_) {
        scaleFactor_ = minScaleFactor_;
        layoutDocument();
    }
}

void View::setMaxScaleFactor(double scale) {
    // A maximum below the minimum is raised to the minimum.
    maxScaleFactor_ = std::max(minScaleFactor_, scale);
    if (scaleFactor_ > maxScaleFactor_) {
        scaleFactor_ = maxScaleFactor_;
        layoutDocument();
    }
}

// Read from the document at first use and kept until the document or the box changes. The entries
// are indexed by page, so the vector must hold one for each page in order.
const std::vector<ui::Size>& View::pageSizes() const {
    if (pageSizes_.empty() && document_) {
        pageSizes_.reserve(std::size_t(document_->pageCount()));
        for (int i = 0; i < document_->pageCount(); ++i) {
            pageSizes_.push_back(document_->pageSize(i, displayBox_));
        }
    }
    return pageSizes_;
}

// The scale at which the content fits inside the margins; 1 without pages or room. With 600 by 800
// points left, a single page of 300 by 500 gets min(2, 1.6) = 1.6, so that it is seen whole.
// Continuous pages fit across only: a widest page of 400 gets 1.5.
double View::scaleFactorForSizeToFit() const {
    ui::Size size{bounds().width() - 2 * pageMargin, bounds().height() - 2 * pageMargin};
    if (!document_ || document_->pageCount() == 0 || size.width <= 0 || size.height <= 0) {
        return 1;
    }
    if (displayMode_ == DisplayMode::singlePage) {
        auto pageSize = pageSizes()[std::size_t(currentPage()->index())];
        if (pageSize.width <= 0 || pageSize.height <= 0) {
            return 1;
        }
        return std::min(size.width / pageSize.width, size.height / pageSize.height);
    }
    double widest = 0;
    for (const auto& pageSize : pageSizes()) {
        widest = std::max(widest, pageSize.width);
    }
    return widest > 0 ? size.width / widest : 1;
}

void View::sizeToFit() {
    auto fit = scaleFactorForSizeToFit();
    // setScaleFactor() switches automatic scaling off, so the setting is put back afterwards.
    bool wasAuto = autoScales_;
    setScaleFactor(fit);
    autoScales_ = wasAuto;
}

// Null without pages. The index is clamped here, so a stored one past the last page still yields a
// page.
std::shared_ptr<Page> View::currentPage() const {
    if (!document_ || document_->pageCount() == 0) {
        return nullptr;
    }
    return document_->page(std::clamp(currentIndex_, 0, document_->pageCount() - 1));
}

void View::go(const std::shared_ptr<Page>& page) {
    if (!page || !document_) {
        return;
    }
    // None for a page that is not in this document; the view then stays where it is.
    auto index = document_->index(*page);
    if (!index) {
        return;
    }
    // Set before the layout, since in single page mode the layout makes the slot of the current
    // page.
    currentIndex_ = *index;
    if (displayMode_ == DisplayMode::singlePage) {
        layoutDocument();
        scrollView_->setContentOffset({0, 0});
    } else if (auto found = slot(*page)) {
        // The page's edge shows above it: the margin over the first page, half the gap over the others.
        double above = found->rect.minY() > 0 ? pageSpacing * scaleFactor_ / 2 : pageMargin;
        // With a spacing of 10, scale 2, the document view at y 20 and a slot at y 1000, the top
        // is 20 + 2000 - 10 = 2010. For the first page the document view's y equals the margin, so
        // the offset is 0.
        auto top = documentView_->frame().minY() + found->rect.minY() * scaleFactor_ - above;
        // The last pages may be too short to reach the top, so the offset stops where the content
        // ends.
        auto maxOffset = std::max(0.0, scrollView_->contentSize().height - scrollView_->bounds().height());
        scrollView_->setContentOffset({scrollView_->contentOffset().x, std::clamp(top, 0.0, maxOffset)});
    }
    // Set again: a scroll reported by the new offset would make the page covering most of the view
    // the current one, which need not be the page asked for, such as a short last page.
    currentIndex_ = *index;
    setNeedsDisplay();
    documentView_->setNeedsDisplay();
}

// Where the pages lie at scale 1. Continuous pages are stacked and centred on the widest: with a
// spacing of 10, pages of 400 by 600 and 300 by 500 start at (0, 0) and (50, 610). The gaps are
// part of this space, so they grow with the scale as the pages do.
std::vector<View::Slot> View::slots() const {
    std::vector<Slot> out;
    if (!document_ || document_->pageCount() == 0) {
        return out;
    }
    const auto& sizes = pageSizes();
    if (displayMode_ == DisplayMode::singlePage) {
        auto index = currentPage()->index();
        out.push_back({index, ui::Rect({0, 0}, sizes[std::size_t(index)])});
        return out;
    }
    double widest = 0;
    for (const auto& size : sizes) {
        widest = std::max(widest, size.width);
    }
    double y = 0;
    out.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        out.push_back({int(i), ui::Rect({(widest - sizes[i].width) / 2, y}, sizes[i])});
        y += sizes[i].height + pageSpacing;
    }
    return out;
}

// Null for a page of another document, or one not shown in single page mode. The pointer leads
// into slots_ and is good only until the next layout.
const View::Slot* View::slot(const Page& page) const {
    if (!document_ || document_->index(page) != page.index()) {
        return nullptr;
    }
    // Continuous slots are in page order; the single page's is the only one.
    if (displayMode_ == DisplayMode::singlePageContinuous && std::size_t(page.index()) < slots_.size()) {
        return &slots_[std::size_t(page.index())];
    }
    for (const auto& s : slots_) {
        if (s.index == page.index()) {
            return &s;
        }
    }
    return nullptr;
}

void View::layoutDocument() {
    // Fitted at each layout, so that a resized view or another current page gets its own scale.
    if (autoScales_) {
        scaleFactor_ = std::clamp(scaleFactorForSizeToFit(), minScaleFactor_, maxScaleFactor_);
    }
    slots_ = slots();
    double width = 0, height = 0;
    for (const auto& s : slots_) {
        width = std::max(width, s.rect.maxX());
        height = std::max(height, s.rect.maxY());
    }
    ui::Size scaled{width * scaleFactor_, height * scaleFactor_};
    auto visible = bounds().size;
    // Smaller than the view: centred across, and down too for a single page; never closer to an edge than the
    // margin.
    double x = std::max(pageMargin, (visible.width - scaled.width) / 2);
    double y = displayMode_ == DisplayMode::singlePage ? std::max(pageMargin, (visible.height - scaled.height) / 2)
                                                       : pageMargin;
    scrollView_->setFrame(ui::Rect({0, 0}, visible));
    documentView_->setFrame(ui::Rect({x, y}, scaled));
    // At least the visible size, with a margin on the far side too. For a view 600 wide, pages 400
    // wide sit at x 100; pages 800 wide start at the margin and the content is 800 plus two
    // margins.
    scrollView_->setContentSize({std::max(x + scaled.width + pageMargin, visible.width),
                                 std::max(y + scaled.height + pageMargin, visible.height)});
    documentView_->setNeedsDisplay();
    setNeedsDisplay();
    // Last, because it finds the visible pages through the frames and offsets set above.
    prepareFirstPages();
}

// Runs once for each document set. Until the view is in a window and has a size it returns without
// setting the flag, so a later layout tries again.
void View::prepareFirstPages() {
    auto shownIn = std::dynamic_pointer_cast<ui::Window>(window());
    if (firstPagesAsked_ || !document_ || !shownIn || bounds().isEmpty()) {
        return;
    }
    firstPagesAsked_ = true;
    // The view's bounds in the document view's coordinates, where slots are compared after
    // scaling.
    auto visible = documentView_->convertFrom(bounds(), std::static_pointer_cast<ui::View>(shared_from_this()));
    int asked = 0;
    for (const auto& s : slots_) {
        ui::Rect scaled(s.rect.minX() * scaleFactor_, s.rect.minY() * scaleFactor_, s.rect.width() * scaleFactor_,
                        s.rect.height() * scaleFactor_);
        // The count goes up only for pages that are visible, since the right side is not evaluated
        // for others.
        if (scaled.intersects(visible) && asked++ < maxPagesDrawn) {
            // Pixels per point is the product of both scales: 1.5 on a screen with 2 pixels a
            // point gives 3.
            document_->page(s.index)->prepareWhole(displayBox_, scaleFactor_ * shownIn->scale());
        }
    }
}

void View::layoutSubviews() {
    // Before the base class lays out, so that the subviews exist by then.
    install();
    Subclass::layoutSubviews();
    layoutDocument();
}

void View::scrollViewDidScroll(ui::ScrollView&) {
    updateCurrentPageFromScroll();
}

// A single page changes by go() and not by scrolling, so that mode is left alone.
void View::updateCurrentPageFromScroll() {
    if (displayMode_ != DisplayMode::singlePageContinuous || slots_.empty()) {
        return;
    }
    // The page that covers most of the visible area.
    auto visible = documentView_->convertFrom(bounds(), std::static_pointer_cast<ui::View>(shared_from_this()));
    // Below any height shown, so the first slot is taken even when no page is visible. On a tie
    // the earlier page stays.
    double best = -1;
    for (const auto& s : slots_) {
        ui::Rect r(s.rect.origin.x * scaleFactor_, s.rect.origin.y * scaleFactor_, s.rect.width() * scaleFactor_,
                   s.rect.height() * scaleFactor_);
        // Only heights count. With 0 to 800 visible, a page from 0 to 300 shows 300 and one from
        // 310 to 1000 shows 490, so the second becomes current.
        double shown = std::max(0.0, std::min(r.maxY(), visible.maxY()) - std::max(r.minY(), visible.minY()));
        if (shown > best) {
            best = shown;
            currentIndex_ = s.index;
        }
    }
}

// From page space to slot space, without the scale: callers multiply the result by scaleFactor_,
// or divide by it before applying the inverse. The steps run in order: flip, turn, move to the
// slot.
ui::AffineTransform View::pageTransform(const Slot& s) const {
    auto page = document_->page(s.index);
    auto box = page->bounds(displayBox_);
    // Measured before the turn; at 90 and 270 degrees the turned box is h wide and w high.
    double w = box.width(), h = box.height();
    // Page space to the upright box (y downwards), then turned clockwise by the page's rotation.
    ui::AffineTransform upright{1, 0, 0, -1, -box.minX(), box.maxY()};
    ui::AffineTransform turn;
    switch (page->rotation()) {
    case 90:
        // Maps (x, y) to (h - y, x). In a box of 600 by 800 at the origin, the page's bottom left
        // is (0, 800) once flipped and lands on (0, 0), the top left, as a clockwise turn has it.
        turn = {0, 1, -1, 0, h, 0};
        break;
    case 180:
        turn = {-1, 0, 0, -1, w, h};
        break;
    case 270:
        turn = {0, -1, 1, 0, 0, w};
        break;
    default:
        break;
    }
    return upright.concatenating(turn).concatenating(
        ui::AffineTransform::makeTranslation(s.rect.minX(), s.rect.minY()));
}

// The page under the point; failing that, the closest one if `nearest`, else null. Without a
// document there are no slots, so document_ is not touched.
std::shared_ptr<Page> View::page(ui::Point viewPoint, bool nearest) const {
    auto self = std::static_pointer_cast<const ui::View>(shared_from_this());
    auto p = documentView_->convertFrom(viewPoint, std::const_pointer_cast<ui::View>(self));
    p = {p.x / scaleFactor_, p.y / scaleFactor_};
    std::optional<int> closest;
    double closestDistance = std::numeric_limits<double>::infinity();
    for (const auto& s : slots_) {
        if (s.rect.contains(p)) {
            return document_->page(s.index);
        }
        // How far the point lies outside the slot on each axis, 0 when within it. For a slot of
        // 400 by 600 at the origin, (450, 640) gives 50 and 40, compared as 2500 + 1600 = 4100
        // without a square root.
        double dx = std::max({s.rect.minX() - p.x, 0.0, p.x - s.rect.maxX()});
        double dy = std::max({s.rect.minY() - p.y, 0.0, p.y - s.rect.maxY()});
        if (dx * dx + dy * dy < closestDistance) {
            closestDistance = dx * dx + dy * dy;
            closest = s.index;
        }
    }
    return nearest && closest ? document_->page(*closest) : nullptr;
}

// From the view to page space, undoing the scroll position, the scale and then the page's
// transform. A page without a slot gives the point back unchanged, so the caller cannot tell from
// the result.
ui::Point View::convert(ui::Point viewPoint, const Page& page) const {
    auto found = slot(page);
    if (!found) {
        return viewPoint;
    }
    auto self = std::const_pointer_cast<ui::View>(std::static_pointer_cast<const ui::View>(shared_from_this()));
    auto p = documentView_->convertFrom(viewPoint, self);
    return pageTransform(*found).inverted().apply(ui::Point{p.x / scaleFactor_, p.y / scaleFactor_});
}

ui::Point View::convert(ui::Point pagePoint, const Page& page, bool toView) const {
    if (!toView) {
        return convert(pagePoint, page);
    }
    auto found = slot(page);
    if (!found) {
        return pagePoint;
    }
    // The same steps the other way round: the transform gives slot points, which are scaled before
    // they leave the document view.
    auto p = pageTransform(*found).apply(pagePoint);
    auto self = std::const_pointer_cast<ui::View>(std::static_pointer_cast<const ui::View>(shared_from_this()));
    return documentView_->convertTo(ui::Point{p.x * scaleFactor_, p.y * scaleFactor_}, self);
}

// Works in both directions; the rectangle is in view coordinates when `toView` is false. Two
// opposite corners are enough, since quarter turns keep the sides parallel to the axes, but the
// flip swaps them: on a page 800 high, y 100 to 200 becomes 700 to 600. Hence the minimum and the
// absolute difference.
ui::Rect View::convert(const ui::Rect& pageRect, const Page& page, bool toView) const {
    auto a = convert(pageRect.origin, page, toView);
    auto b = convert(ui::Point{pageRect.maxX(), pageRect.maxY()}, page, toView);
    return ui::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void View::setCurrentSelection(std::optional<Selection> selection, bool animate) {
    currentSelection_ = std::move(selection);
    // Also when the selection is cleared, so that the old highlight goes.
    documentView_->setNeedsDisplay();
    if (!currentSelection_ || !currentSelection_->page) {
        return;
    }
    // In this mode only the current page has a slot, so its page must be shown before slot() can
    // find it. Comparing pointers is enough, as the document hands out one object per page.
    if (displayMode_ == DisplayMode::singlePage && currentSelection_->page != currentPage()) {
        go(currentSelection_->page);
    }
    if (auto found = slot(*currentSelection_->page)) {
        scrollToVisible(*found, currentSelection_->bounds, animate);
    }
}

void View::go(const ui::Rect& pageRect, const std::shared_ptr<Page>& page) {
    go(page);
    // Looked up after go(), whose layout may have replaced the slots.
    if (auto found = page && document_ ? slot(*page) : nullptr) {
        scrollToVisible(*found, pageRect, false);
    }
}

// `found` refers into slots_, so nothing here may lay the document out before it has been used.
void View::scrollToVisible(const Slot& found, const ui::Rect& pageRect, bool animate) {
    auto r = pageTransform(found).apply(pageRect);
    ui::Rect scaled(r.minX() * scaleFactor_, r.minY() * scaleFactor_, r.width() * scaleFactor_,
                    r.height() * scaleFactor_);
    scrollView_->scrollRectToVisible(documentView_->convertTo(scaled, scrollView_), animate);
}

// Draws the pages that meet `rect`, which is in the document view's coordinates. The list points
// into slots_, so the slots must not change until the drawing is done.
void View::drawPages(ui::GraphicsContext& context, const ui::Rect& rect) {
    if (document_) {
        document_->beginDrawingPass();
    }
    std::vector<std::pair<const Slot*, ui::Rect>> shown;
    for (const auto& s : slots_) {
        ui::Rect scaled(s.rect.minX() * scaleFactor_, s.rect.minY() * scaleFactor_, s.rect.width() * scaleFactor_,
                        s.rect.height() * scaleFactor_);
        if (!scaled.intersects(rect)) {
            continue;
        }
        if (int(shown.size()) == maxPagesDrawn) {
            break;
        }
        shown.emplace_back(&s, scaled);
    }
    // Every page shown is asked for before the first is waited for.
    for (const auto& [s, scaled] : shown) {
        // The same clip and transform as for the drawing below: a rendering is kept by page and
        // scale, so one asked for at another scale would not serve.
        context.saveGState();
        context.clip(scaled);
        context.translateBy(scaled.minX(), scaled.minY());
        context.scaleBy(scaleFactor_, scaleFactor_);
        document_->page(s->index)->prepareDraw(displayBox_, context);
        context.restoreGState();
    }
    for (const auto& [slot, scaled] : shown) {
        const auto& s = *slot;
        auto page = document_->page(s.index);
        // The paper's edge: a hairline and a soft shadow below, so that a white page shows on a light background.
        context.saveGState();
        // Three rectangles, each grown by the spread and moved down by the drop, from wide and
        // faint to narrow and darker. They overlap, so the shade deepens towards the paper, whose
        // white fill then covers all but the rim.
        for (auto [spread, drop, alpha] : {std::tuple{2.0, 1.0, 0.06}, {1.0, 0.5, 0.1}, {0.5, 0.0, 0.22}}) {
            context.setFillColor(ui::Color::rgba(0, 0, 0, alpha));
            context.fill(scaled.insetBy(-spread, -spread).offsetBy(0, drop));
        }
        context.restoreGState();
        context.setFillColor(ui::Color::rgba(1, 1, 1));
        context.fill(scaled);
        context.saveGState();
        context.clip(scaled);
        context.translateBy(scaled.minX(), scaled.minY());
        context.scaleBy(scaleFactor_, scaleFactor_);
        // With this callback the page may first show as loading or as drawn before; the redraw
        // then shows the finished one. Weak, since the view may be gone by the time the worker is
        // done.
        page->draw(displayBox_, context, [weak = std::weak_ptr(documentView_)] {
            if (auto view = weak.lock()) {
                view->setNeedsDisplay();
            }
        });
        context.restoreGState();
        // After the state is restored, so in the document view's coordinates and scaled by hand.
        // Painted over the page at half strength, so that the text shows through.
        if (currentSelection_ && currentSelection_->page == page) {
            auto r = pageTransform(s).apply(currentSelection_->bounds);
            auto color = currentSelection_->color.value_or(defaultSelectionColor);
            context.saveGState();
            context.setAlpha(0.5);
            context.setFillColor(color);
            context.fill(ui::Rect(r.minX() * scaleFactor_, r.minY() * scaleFactor_, r.width() * scaleFactor_,
                                  r.height() * scaleFactor_));
            context.restoreGState();
        }
    }
}

// --- Thumbnails

std::shared_ptr<ThumbnailView> ThumbnailView::create(const ui::Rect& frame) {
    return std::make_shared<ThumbnailView>(frame);
}

void ThumbnailView::setPdfView(const std::shared_ptr<pdf::View>& view) {
    pdfView_ = view;
    setNeedsDisplay();
}

void ThumbnailView::setThumbnailSize(ui::Size size) {
    thumbnailSize_ = size;
    setNeedsDisplay();
}

void ThumbnailView::setLayoutMode(ThumbnailLayoutMode mode) {
    layoutMode_ = mode;
    setNeedsDisplay();
}

// The cell of a page, whatever the page's own shape. In a vertical strip with a spacing of 10 and
// thumbnails of 60 by 80, page index 2 starts at y 10 + 2 * 90 = 190.
ui::Rect ThumbnailView::thumbnailFrame(int pageIndex) const {
    auto b = bounds();
    if (layoutMode_ == ThumbnailLayoutMode::vertical) {
        return ui::Rect((b.width() - thumbnailSize_.width) / 2, spacing + pageIndex * (thumbnailSize_.height + spacing),
                        thumbnailSize_.width, thumbnailSize_.height);
    }
    return ui::Rect(spacing + pageIndex * (thumbnailSize_.width + spacing), (b.height() - thumbnailSize_.height) / 2,
                    thumbnailSize_.width, thumbnailSize_.height);
}

// The thumbnails a new document shows first are asked for once the strip is laid out, as the view's pages are, so
// that the worker draws them while the screen is drawn.
void ThumbnailView::layoutSubviews() {
    Subclass::layoutSubviews();
    auto view = pdfView_.lock();
    auto document = view ? view->document() : nullptr;
    // Once per document: later layouts with the same one return here. While the strip is hidden or
    // empty nothing is noted, so a later layout still asks.
    if (!document || isHidden() || bounds().isEmpty() || asked_.lock() == document) {
        return;
    }
    asked_ = document;
    // At the scale the strip is drawn at.
    ui::ScopedTraitCollection drawnAs(traitCollection());
    int asked = 0;
    for (int i = 0; i < document->pageCount() && asked < maxThumbnailsDrawn; ++i) {
        if (thumbnailFrame(i).intersects(bounds())) {
            document->page(i)->prepareThumbnail(thumbnailSize_, view->displayBox());
            ++asked;
        }
    }
}

// Shows nothing once the PDF view or its document is gone. The cells that meet `rect` are
// collected up to the limit, then asked for, then drawn.
void ThumbnailView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    auto view = pdfView_.lock();
    auto document = view ? view->document() : nullptr;
    if (!document) {
        return;
    }
    document->beginDrawingPass();
    auto current = view->currentPage();
    std::vector<int> shown;
    for (int i = 0; i < document->pageCount() && int(shown.size()) < maxThumbnailsDrawn; ++i) {
        if (thumbnailFrame(i).intersects(rect)) {
            shown.push_back(i);
        }
    }
    // Every thumbnail shown is asked for before the first is waited for.
    for (int i : shown) {
        document->page(i)->prepareThumbnail(thumbnailSize_, view->displayBox());
    }
    for (int i : shown) {
        auto cell = thumbnailFrame(i);
        auto page = document->page(i);
        auto image = page->thumbnail(thumbnailSize_, view->displayBox(), [weak = weak_from_this()] {
            if (auto strip = weak.lock()) {
                strip->setNeedsDisplay();
            }
        });
        if (!image) {
            continue;
        }
        auto size = image->size();
        // The image keeps the page's aspect ratio and may be smaller than its cell, so it is
        // centred: one of 60 by 45 in a cell of 60 by 80 starts 17.5 below the cell's top.
        ui::Rect placed(cell.midX() - size.width / 2, cell.midY() - size.height / 2, size.width, size.height);
        image->draw(context, placed);
        // White pages on a white strip need an edge; the current page's is the tint.
        bool isCurrent = page == current;
        context.setStrokeColor(isCurrent ? tintColor() : ui::Color::rgba(0.6, 0.6, 0.6));
        context.setLineWidth(isCurrent ? 2 : 0.5);
        // Half the line width: a stroke is centred on its path, so moved out this far it runs
        // around the image without covering its rim.
        auto edge = isCurrent ? 1.0 : 0.25;
        context.strokePath(*ui::BezierPath::rect(placed.insetBy(-edge, -edge)));
    }
}

// A single touch that ends on a cell goes to that page and stops here; anything else is left to
// the base class.
void ThumbnailView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    auto view = pdfView_.lock();
    if (view && view->document() && touches.size() == 1) {
        auto point = touches.front()->location(std::static_pointer_cast<ui::View>(shared_from_this()));
        for (int i = 0; i < view->document()->pageCount(); ++i) {
            if (thumbnailFrame(i).contains(point)) {
                view->go(view->document()->page(i));
                // The tinted edge has to move to the new current page.
                setNeedsDisplay();
                return;
            }
        }
    }
    Subclass::touchesEnded(touches, event);
}

} // namespace pdf
