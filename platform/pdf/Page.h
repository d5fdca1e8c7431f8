#pragma once

#include "pdf/Annotation.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pdf {

class Document;

// The boxes of a page. Crop falls back to the media box; bleed, trim and art fall back to the crop box.
enum class DisplayBox { mediaBox, cropBox, bleedBox, trimBox, artBox };

// A page of a document; the document hands out one object per page. Main thread only, except that drawing may
// happen anywhere: the document serialises its library calls.
class Page : public std::enable_shared_from_this<Page> {
public:
    Page(std::weak_ptr<Document> document, int index) : document_(std::move(document)), index_(index) {}

    std::shared_ptr<Document> document() const { return document_.lock(); }
    int index() const { return index_; }

    // In page space (y upwards); the empty rectangle once the document has gone.
    ui::Rect bounds(DisplayBox box) const;
    // Degrees clockwise: 0, 90, 180 or 270.
    int rotation() const;

    // Those read from the file first, then those added.
    std::vector<std::shared_ptr<Annotation>> annotations();
    void addAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);

    // The page's text in reading order.
    std::string string() const;

    // The box drawn upright into a white image of at most `size` points, keeping its aspect ratio. With `whenLate`,
    // as draw() does.
    std::shared_ptr<ui::Image> thumbnail(ui::Size size, DisplayBox box, std::function<void()> whenLate = {}) const;
    // Draws the box (rotation applied) with its top left at the context's origin, one point per point, y downwards,
    // annotations included. The document's worker draws it into pixels at the context's resolution (four times a
    // vector context's), kept by page and scale so that a scrolled page is not drawn again. With `whenLate`, a page
    // the worker has not drawn within the short wait shows as it was drawn before (scaled) or as loading, and
    // `whenLate` is called on the main queue once it is ready; the wait is paid once per rendering. Without, the
    // draw waits for the worker.
    void draw(DisplayBox box, ui::GraphicsContext& context, std::function<void()> whenLate = {}) const;

    // --- For the views
    // Ask the worker for what draw() or thumbnail() with these would show, without waiting: a view that shows
    // several pages asks for all of them before it draws the first, so that the worker draws them back to back in
    // the order asked while the view waits for the first.
    void prepareDraw(DisplayBox box, ui::GraphicsContext& context) const;
    void prepareThumbnail(ui::Size size, DisplayBox box) const;
    // Asks for the whole page as a screen drawing it at `pixelsPerPoint` will, without waiting: a view that has
    // just laid out a document asks before it draws, so that the worker draws while the rest of the screen is laid
    // out and drawn. A page too large to be drawn whole is left to the drawing.
    void prepareWhole(DisplayBox box, double pixelsPerPoint) const;

    // --- For the document
    // Whether the annotation list differs from the file's.
    bool annotationsChanged() const { return annotationsChanged_; }
    void annotationDidChange();

private:
    void loadAnnotations();
    void prepare(DisplayBox box, cairo_t* cairo, bool wholeOnly) const;
    // The box drawn upright into a white image of at most `size` points by `drawPage`.
    std::shared_ptr<ui::Image> thumbnailImage(ui::Size size, DisplayBox box,
                                              const std::function<void(ui::GraphicsContext&)>& drawPage) const;

    std::weak_ptr<Document> document_;
    int index_;
    bool annotationsLoaded_ = false;
    bool annotationsChanged_ = false;
    std::vector<std::shared_ptr<Annotation>> annotations_;
};

} // namespace pdf
