#include "pdf/Page.h"

#include "dispatch/Queue.h"
#include "pdf/AnnotationCoding.h"
#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "ui/GraphicsImageRenderer.h"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pdf {

ui::Rect Page::bounds(DisplayBox box) const {
    auto document = document_.lock();
    if (!document) {
        return {};
    }
    const auto& state = document->state();
    std::lock_guard lock(state->mutex);
    return state->pageBox(index_, box);
}

int Page::rotation() const {
    auto document = document_.lock();
    if (!document) {
        return 0;
    }
    const auto& state = document->state();
    std::lock_guard lock(state->mutex);
    return state->pageRotation(index_);
}

void Page::loadAnnotations() {
    if (annotationsLoaded_) {
        return;
    }
    auto document = document_.lock();
    if (!document) {
        return;
    }
    {
        const auto& state = document->state();
        std::lock_guard lock(state->mutex);
        auto* structure = state->readStructure();
        if (structure == nullptr) {
            return;
        }
        annotationsLoaded_ = true;
        annotations_ = readAnnotations(*structure, index_);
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
    auto answer =
        document ? document->state()->ask(worker::Request::text, worker::Writer().i32(index_).take()) : std::nullopt;
    if (!answer || worker::Status(answer->kind) != worker::Status::ok) {
        return {};
    }
    worker::Reader in(answer->payload);
    std::string out(in.bytes());
    return in.ok() ? out : std::string();
}

std::shared_ptr<ui::Image> Page::thumbnail(ui::Size size, DisplayBox box, std::function<void()> whenLate) const {
    return thumbnailImage(size, box, [&](ui::GraphicsContext& context) { draw(box, context, whenLate); });
}

void Page::prepareThumbnail(ui::Size size, DisplayBox box) const {
    (void)thumbnailImage(size, box, [&](ui::GraphicsContext& context) { prepareDraw(box, context); });
}

std::shared_ptr<ui::Image> Page::thumbnailImage(ui::Size size, DisplayBox box,
                                                const std::function<void(ui::GraphicsContext&)>& drawPage) const {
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
        drawPage(context);
    });
}

namespace {

// The most pixels one page is drawn into when drawn for a vector context, or turned; a larger page is drawn coarser
// and scaled up.
constexpr double maxPixels = 4096.0 * 4096.0;
// The most pixels a page is drawn into whole; a page larger on screen is drawn in tiles of this side, only those
// that show.
constexpr double maxWholePagePixels = 2048.0 * 2048.0;
constexpr int tileSide = 512;

std::string renderRequest(int index, int width, int height, const cairo_matrix_t& matrix, bool clip, double clipWidth,
                          double clipHeight, double dx, double dy) {
    return worker::Writer()
        .i32(index)
        .i32(width)
        .i32(height)
        .i32(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        .f64(matrix.xx)
        .f64(matrix.yx)
        .f64(matrix.xy)
        .f64(matrix.yy)
        .f64(matrix.x0)
        .f64(matrix.y0)
        .u32(clip ? 1 : 0)
        .f64(clip ? clipWidth : 0)
        .f64(clip ? clipHeight : 0)
        .f64(dx)
        .f64(dy)
        .take();
}

struct Drawing {
    int index = 0;
    unsigned generation = 0;
    double width = 0;
    double height = 0;
    bool clip = false;
    double dx = 0;
    double dy = 0;
};

// Where the page's box lies in what the worker draws of it, in the document's current generation; none for a page
// the document does not have.
std::optional<Drawing> drawingOf(DocumentState& state, int index, DisplayBox box) {
    Drawing drawing;
    drawing.index = index;
    {
        std::lock_guard lock(state.mutex);
        if (index < 0 || std::size_t(index) >= state.geometry.size()) {
            return std::nullopt;
        }
        // poppler draws the crop box at the origin; another box moves it by their offset and clips to the box.
        auto crop = state.pageBox(index, DisplayBox::cropBox);
        auto wanted = state.pageBox(index, box);
        auto rotation = state.pageRotation(index);
        bool turned = rotation % 180 != 0;
        drawing.clip = box != DisplayBox::cropBox && rotation == 0;
        drawing.width = drawing.clip ? wanted.width() : turned ? crop.height() : crop.width();
        drawing.height = drawing.clip ? wanted.height() : turned ? crop.width() : crop.height();
        drawing.dx = crop.minX() - wanted.minX();
        drawing.dy = wanted.maxY() - crop.maxY();
    }
    std::lock_guard lock(state.renderMutex);
    drawing.generation = state.generation;
    return drawing;
}

Rendering piece(const Drawing& drawing, int width, int height, const cairo_matrix_t& request,
                const cairo_matrix_t& toPixels, bool wholePage) {
    Rendering out;
    out.key.index = drawing.index;
    out.key.generation = drawing.generation;
    out.key.width = width;
    out.key.height = height;
    out.key.request = renderRequest(drawing.index, width, height, request, drawing.clip, drawing.width, drawing.height,
                                    drawing.dx, drawing.dy);
    out.toPixels = toPixels;
    out.wholePage = wholePage;
    return out;
}

// The renderings that cover what the context shows of the drawing at its origin; none when nothing of it shows.
// On a screen (an image, neither turned nor mirrored) they depend on the page and the scale only, not on where the
// page lies, so that scrolling draws the same ones again: the whole page, or the tiles of it that show when it is
// large. The page's origin is put on a whole pixel, which moves it by less than half a pixel.
std::vector<Rendering> place(cairo_t* cairo, const Drawing& drawing) {
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    double left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    auto include = [&](double x, double y) {
        cairo_user_to_device(cairo, &x, &y);
        left = first ? x : std::min(left, x);
        right = first ? x : std::max(right, x);
        top = first ? y : std::min(top, y);
        bottom = first ? y : std::max(bottom, y);
        first = false;
    };
    include(0, 0);
    include(drawing.width, 0);
    include(0, drawing.height);
    include(drawing.width, drawing.height);
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cairo_clip_extents(cairo, &clipLeft, &clipTop, &clipRight, &clipBottom);
    double pageLeft = left, pageTop = top, pageRight = right, pageBottom = bottom;
    first = true;
    include(clipLeft, clipTop);
    include(clipRight, clipTop);
    include(clipLeft, clipBottom);
    include(clipRight, clipBottom);
    left = std::max(left, pageLeft);
    top = std::max(top, pageTop);
    right = std::min(right, pageRight);
    bottom = std::min(bottom, pageBottom);
    if (right - left < 0.5 || bottom - top < 0.5) {
        return {};
    }
    bool screen = cairo_surface_get_type(cairo_get_target(cairo)) == CAIRO_SURFACE_TYPE_IMAGE;
    if (screen && ctm.xy == 0 && ctm.yx == 0 && ctm.xx > 0 && ctm.yy > 0) {
        double sx = ctm.xx, sy = ctm.yy;
        int pageWidth = std::max(1, int(std::ceil(drawing.width * sx - 1e-6)));
        int pageHeight = std::max(1, int(std::ceil(drawing.height * sy - 1e-6)));
        double originX = std::round(ctm.x0), originY = std::round(ctm.y0);
        double fx = ctm.x0 - originX, fy = ctm.y0 - originY;
        if (double(pageWidth) * double(pageHeight) <= maxWholePagePixels) {
            cairo_matrix_t request, toPixels;
            cairo_matrix_init_scale(&request, sx, sy);
            cairo_matrix_init(&toPixels, sx, 0, 0, sy, fx, fy);
            return {piece(drawing, pageWidth, pageHeight, request, toPixels, true)};
        }
        int columns = (pageWidth + tileSide - 1) / tileSide, rows = (pageHeight + tileSide - 1) / tileSide;
        auto tileOf = [](double pixel, int count) {
            return std::clamp(int(std::floor(pixel / tileSide)), 0, count - 1);
        };
        std::vector<Rendering> out;
        for (int row = tileOf(top - originY, rows); row <= tileOf(bottom - originY - 0.01, rows); ++row) {
            for (int column = tileOf(left - originX, columns); column <= tileOf(right - originX - 0.01, columns);
                 ++column) {
                int width = std::min(tileSide, pageWidth - column * tileSide);
                int height = std::min(tileSide, pageHeight - row * tileSide);
                cairo_matrix_t request, toPixels;
                cairo_matrix_init(&request, sx, 0, 0, sy, -double(column * tileSide), -double(row * tileSide));
                cairo_matrix_init(&toPixels, sx, 0, 0, sy, fx - column * tileSide, fy - row * tileSide);
                out.push_back(piece(drawing, width, height, request, toPixels, false));
            }
        }
        return out;
    }
    // A vector context (a PDF being written) gets pixels at four times its resolution.
    double scale = screen ? 1 : 4;
    double area = (right - left) * (bottom - top) * scale * scale;
    if (area > maxPixels) {
        scale *= std::sqrt(maxPixels / area);
    }
    int x = int(std::floor(left * scale));
    int y = int(std::floor(top * scale));
    int pixelWidth = std::max(1, int(std::ceil(right * scale)) - x);
    int pixelHeight = std::max(1, int(std::ceil(bottom * scale)) - y);
    cairo_matrix_t scaling, matrix;
    cairo_matrix_init_scale(&scaling, scale, scale);
    cairo_matrix_multiply(&matrix, &ctm, &scaling);
    matrix.x0 -= x;
    matrix.y0 -= y;
    return {piece(drawing, pixelWidth, pixelHeight, matrix, matrix, false)};
}

// Paints the pixels where they belong in the page's drawing.
void paint(cairo_t* cairo, const Rendering& rendering) {
    if (!rendering.pixels) {
        return;
    }
    cairo_save(cairo);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(rendering.pixels.get());
    cairo_pattern_set_matrix(pattern, &rendering.toPixels);
    cairo_set_source(cairo, pattern);
    const auto& m = rendering.toPixels;
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        // Only the pixels' own rectangle: the rest of the page is another rendering's.
        cairo_rectangle(cairo, -m.x0 / m.xx, -m.y0 / m.yy, rendering.key.width / m.xx, rendering.key.height / m.yy);
        cairo_fill(cairo);
    } else {
        cairo_paint(cairo);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cairo);
}

// The job's pixels once the worker has drawn them, waiting no later than the deadline; none when they come later
// (then `whenLate` is called when they do). A job somebody waited for already is not waited for again.
std::optional<SurfacePtr> drawSoon(const std::shared_ptr<DocumentState>& state, const Rendering& rendering,
                                   const std::function<void()>& whenLate,
                                   std::chrono::steady_clock::time_point deadline) {
    bool started = false;
    auto job = state->enqueue(rendering, started);
    std::unique_lock lock(job->mutex);
    if (started || !job->waited) {
        job->ready.wait_until(lock, deadline, [&] { return job->done || job->dropped; });
        job->waited = true;
    }
    if (job->done) {
        return job->rendering.pixels;
    }
    if (job->dropped) {
        lock.unlock();
        dispatch::Queue::main().async(whenLate);
        return std::nullopt;
    }
    job->whenReady.push_back(whenLate);
    return std::nullopt;
}

} // namespace

void Page::prepareWhole(DisplayBox box, double pixelsPerPoint) const {
    if (!(pixelsPerPoint > 0)) {
        return;
    }
    // A pixel of a screen at that scale is all it takes to place the page: a whole page's rendering depends on the
    // scale alone.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, pixelsPerPoint, pixelsPerPoint);
    prepare(box, cairo, true);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
}

void Page::prepareDraw(DisplayBox box, ui::GraphicsContext& context) const {
    prepare(box, context.cairo(), false);
}

void Page::prepare(DisplayBox box, cairo_t* cairo, bool wholeOnly) const {
    auto document = document_.lock();
    if (!document || document->state()->failed) {
        return;
    }
    const auto& state = document->state();
    // While the annotations drawn change, the draw itself asks, once the file is rewritten.
    {
        std::lock_guard lock(state->mutex);
        if (state->renderingStale) {
            return;
        }
    }
    {
        std::lock_guard lock(state->renderMutex);
        if (state->refresh || state->refreshing) {
            return;
        }
    }
    auto drawing = drawingOf(*state, index_, box);
    for (const auto& rendering : drawing ? place(cairo, *drawing) : std::vector<Rendering>()) {
        if ((!wholeOnly || rendering.wholePage) && !state->kept(rendering.key)) {
            bool started = false;
            (void)state->enqueue(rendering, started);
        }
    }
}

void Page::draw(DisplayBox box, ui::GraphicsContext& context, std::function<void()> whenLate) const {
    auto document = document_.lock();
    if (!document) {
        return;
    }
    const auto& state = document->state();
    // The rewrite of the file for new annotations runs elsewhere while the page as drawn before shows; a draw that
    // cannot come back, or has nothing to show meanwhile, waits for it (the latter no longer than the short wait).
    auto deadline = std::chrono::steady_clock::now() + detail::pageWait();
    document->refreshRendering(whenLate);
    if (!whenLate) {
        state->awaitRefresh();
    } else if (!state->standIn(index_)) {
        state->awaitRefresh(deadline);
    }
    auto drawing = drawingOf(*state, index_, box);
    if (!drawing) {
        return;
    }
    cairo_t* cairo = context.cairo();
    auto pieces = place(cairo, *drawing);
    if (pieces.empty()) {
        return;
    }
    if (!whenLate) {
        for (auto& rendering : pieces) {
            if (auto found = state->kept(rendering.key)) {
                rendering = *found;
            } else if (!state->failed) {
                rendering.pixels = state->draw(rendering.key);
                state->keep(rendering);
            }
            paint(cairo, rendering);
        }
        return;
    }
    // The short wait is shared by the pieces of the page.
    bool missing = false;
    for (auto& rendering : pieces) {
        if (auto found = state->kept(rendering.key)) {
            rendering = *found;
        } else if (!state->failed) {
            if (auto soon = drawSoon(state, rendering, whenLate, deadline)) {
                rendering.pixels = *soon;
            } else {
                missing = true;
            }
        }
    }
    if (missing) {
        // The page as drawn before (at another scale, or before its annotations changed) stands in, scaled;
        // without one, a grey page says it is on its way.
        if (auto standIn = state->standIn(index_)) {
            paint(cairo, *standIn);
        } else {
            cairo_save(cairo);
            cairo_set_source_rgb(cairo, 0.94, 0.94, 0.95);
            cairo_rectangle(cairo, 0, 0, drawing->width, drawing->height);
            cairo_fill(cairo);
            cairo_restore(cairo);
        }
    }
    for (const auto& rendering : pieces) {
        paint(cairo, rendering);
    }
}

} // namespace pdf
