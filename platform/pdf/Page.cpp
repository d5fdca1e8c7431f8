#include "pdf/Page.h"

#include "pdf/AnnotationCoding.h"
#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "ui/GraphicsImageRenderer.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>

namespace pdf {

ui::Rect pageBox(QPDF& pdf, int index, DisplayBox box) {
    const auto& pages = pdf.getAllPages();
    if (index < 0 || std::size_t(index) >= pages.size()) {
        return {};
    }
    QPDFPageObjectHelper page(pages[std::size_t(index)]);
    QPDFObjectHandle array;
    switch (box) {
    case DisplayBox::mediaBox:
        array = page.getMediaBox();
        break;
    case DisplayBox::cropBox:
        array = page.getCropBox();
        break;
    case DisplayBox::bleedBox:
        array = page.getBleedBox();
        break;
    case DisplayBox::trimBox:
        array = page.getTrimBox();
        break;
    case DisplayBox::artBox:
        array = page.getArtBox();
        break;
    }
    if (!array.isRectangle()) {
        // A page without a usable media box is drawn as a US letter page, as readers do.
        return box == DisplayBox::mediaBox ? ui::Rect(0, 0, 612, 792) : pageBox(pdf, index, DisplayBox::mediaBox);
    }
    auto r = array.getArrayAsRectangle();
    return ui::Rect(r.llx, r.lly, r.urx - r.llx, r.ury - r.lly).standardized();
}

int pageRotation(QPDF& pdf, int index) {
    const auto& pages = pdf.getAllPages();
    if (index < 0 || std::size_t(index) >= pages.size()) {
        return 0;
    }
    auto rotate = QPDFPageObjectHelper(pages[std::size_t(index)]).getAttribute("/Rotate", false);
    if (!rotate.isInteger()) {
        return 0;
    }
    auto degrees = rotate.getIntValue() % 360;
    degrees = degrees < 0 ? degrees + 360 : degrees;
    return int(degrees / 90 * 90);
}

ui::Rect Page::bounds(DisplayBox box) const {
    auto document = document_.lock();
    if (!document || !document->state()->structure) {
        return {};
    }
    const auto& state = document->state();
    std::lock_guard lock(state->mutex);
    return pageBox(*state->structure, index_, box);
}

int Page::rotation() const {
    auto document = document_.lock();
    if (!document || !document->state()->structure) {
        return 0;
    }
    const auto& state = document->state();
    std::lock_guard lock(state->mutex);
    return pageRotation(*state->structure, index_);
}

void Page::loadAnnotations() {
    if (annotationsLoaded_) {
        return;
    }
    auto document = document_.lock();
    if (!document || !document->state()->structure) {
        return;
    }
    annotationsLoaded_ = true;
    {
        const auto& state = document->state();
        std::lock_guard lock(state->mutex);
        annotations_ = readAnnotations(*state->structure, index_);
    }
    for (const auto& annotation : annotations_) {
        annotation->setPage(shared_from_this());
    }
}

std::vector<std::shared_ptr<Annotation>> Page::annotations() {
    loadAnnotations();
    return annotations_;
}

void Page::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
    if (!annotation) {
        return;
    }
    loadAnnotations();
    if (auto previous = annotation->page(); previous && previous.get() != this) {
        previous->removeAnnotation(annotation);
    }
    if (std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) {
        return;
    }
    annotation->setPage(shared_from_this());
    annotations_.push_back(annotation);
    annotationDidChange();
}

void Page::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    loadAnnotations();
    auto found = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (found == annotations_.end()) {
        return;
    }
    annotations_.erase(found);
    annotation->setPage(nullptr);
    annotationDidChange();
}

void Page::annotationDidChange() {
    annotationsChanged_ = true;
    if (auto document = document_.lock()) {
        document->annotationsDidChange();
    }
}

std::string Page::string() const {
    auto document = document_.lock();
    if (!document) {
        return {};
    }
    const auto& state = document->state();
    std::lock_guard lock(state->mutex);
    auto page = state->popplerPage(index_);
    if (!page) {
        return {};
    }
    char* text = poppler_page_get_text(page.get());
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

std::shared_ptr<ui::Image> Page::thumbnail(ui::Size size, DisplayBox box) const {
    auto r = bounds(box);
    bool turned = rotation() % 180 != 0;
    double width = turned ? r.height() : r.width(), height = turned ? r.width() : r.height();
    if (width <= 0 || height <= 0 || size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    double scale = std::min(size.width / width, size.height / height);
    ui::Size fitted{std::max(1.0, std::round(width * scale)), std::max(1.0, std::round(height * scale))};
    return ui::GraphicsImageRenderer(fitted).image([&](ui::GraphicsContext& context) {
        context.setFillColor(ui::Color::rgba(1, 1, 1));
        context.fill(ui::Rect({0, 0}, fitted));
        context.scaleBy(fitted.width / width, fitted.height / height);
        draw(box, context);
    });
}

void Page::draw(DisplayBox box, ui::GraphicsContext& context) const {
    auto document = document_.lock();
    if (!document) {
        return;
    }
    document->refreshRendering();
    const auto& state = document->state();
    std::lock_guard lock(state->mutex);
    auto page = state->popplerPage(index_);
    if (!page || !state->structure) {
        return;
    }
    // poppler draws the crop box at the origin; another box moves it by their offset and clips to the box.
    auto crop = pageBox(*state->structure, index_, DisplayBox::cropBox);
    auto wanted = box == DisplayBox::cropBox ? crop : pageBox(*state->structure, index_, box);
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    if (box != DisplayBox::cropBox && pageRotation(*state->structure, index_) == 0) {
        cairo_rectangle(cairo, 0, 0, wanted.width(), wanted.height());
        cairo_clip(cairo);
        cairo_translate(cairo, crop.minX() - wanted.minX(), wanted.maxY() - crop.maxY());
    }
    poppler_page_render(page.get(), cairo);
    cairo_restore(cairo);
}

} // namespace pdf
