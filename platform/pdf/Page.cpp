#include "pdf/Page.h"

#include "dispatch/Queue.h"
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
    auto process = document ? document->state()->currentWorker() : nullptr;
    auto answer = process ? process->request(worker::Request::text, worker::Writer().i32(index_).take()) : std::nullopt;
    if (!answer || worker::Status(answer->kind) != worker::Status::ok) {
        return {};
    }
    worker::Reader in(answer->payload);
    std::string out(in.bytes());
    return in.ok() ? out : std::string();
}

std::shared_ptr<ui::Image> Page::thumbnail(ui::Size size, DisplayBox box, std::function<void()> whenLate) const {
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
        draw(box, context, whenLate);
    });
}

namespace {

// The most pixels one page is drawn into; a larger page is drawn coarser and scaled up.
constexpr double maxPixels = 4096.0 * 4096.0;

struct Placed {
    RenderKey key;
    // Where the pixels go, in pixels of the context's device scaled by `scale`.
    int x = 0;
    int y = 0;
    double scale = 1;
};

// The pixels that cover what the context shows of the `width` × `height` drawing at its origin: the request the
// worker draws them by, or none when nothing of it shows.
std::optional<Placed> place(cairo_t* cairo, int index, unsigned generation, double width, double height, bool clip,
                            double dx, double dy) {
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
    include(width, 0);
    include(0, height);
    include(width, height);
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
        return std::nullopt;
    }
    // A vector context (a PDF being written) gets pixels at four times its resolution.
    double scale = cairo_surface_get_type(cairo_get_target(cairo)) == CAIRO_SURFACE_TYPE_IMAGE ? 1 : 4;
    double area = (right - left) * (bottom - top) * scale * scale;
    if (area > maxPixels) {
        scale *= std::sqrt(maxPixels / area);
    }
    Placed out;
    out.scale = scale;
    out.x = int(std::floor(left * scale));
    out.y = int(std::floor(top * scale));
    int pixelWidth = std::max(1, int(std::ceil(right * scale)) - out.x);
    int pixelHeight = std::max(1, int(std::ceil(bottom * scale)) - out.y);
    cairo_matrix_t scaling, matrix;
    cairo_matrix_init_scale(&scaling, scale, scale);
    cairo_matrix_multiply(&matrix, &ctm, &scaling);
    matrix.x0 -= out.x;
    matrix.y0 -= out.y;
    out.key.index = index;
    out.key.generation = generation;
    out.key.width = pixelWidth;
    out.key.height = pixelHeight;
    out.key.request = worker::Writer()
                          .i32(index)
                          .i32(pixelWidth)
                          .i32(pixelHeight)
                          .i32(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth))
                          .f64(matrix.xx)
                          .f64(matrix.yx)
                          .f64(matrix.xy)
                          .f64(matrix.yy)
                          .f64(matrix.x0)
                          .f64(matrix.y0)
                          .u32(clip ? 1 : 0)
                          .f64(clip ? width : 0)
                          .f64(clip ? height : 0)
                          .f64(dx)
                          .f64(dy)
                          .take();
    return out;
}

void paint(cairo_t* cairo, const Placed& placed, cairo_surface_t* pixels) {
    cairo_save(cairo);
    cairo_identity_matrix(cairo);
    cairo_scale(cairo, 1 / placed.scale, 1 / placed.scale);
    cairo_set_source_surface(cairo, pixels, placed.x, placed.y);
    cairo_paint(cairo);
    cairo_restore(cairo);
}

// Keeps the pages drawn last, up to this many bytes of pixels: a view draws the same pages and thumbnails again as
// it scrolls or redraws.
constexpr std::size_t keptBytes = std::size_t(64) << 20;

std::size_t bytes(const RenderKey& key) {
    return std::size_t(key.width) * std::size_t(key.height) * 4;
}

void keep(DocumentState& state, const RenderKey& key, const SurfacePtr& pixels) {
    std::lock_guard lock(state.renderMutex);
    if (!pixels || key.generation != state.generation) {
        return;
    }
    state.rendered.emplace_front(key, pixels);
    std::size_t total = 0;
    for (auto it = state.rendered.begin(); it != state.rendered.end(); ++it) {
        total += bytes(it->first);
        if (total > keptBytes && it != state.rendered.begin()) {
            state.rendered.erase(it, state.rendered.end());
            break;
        }
    }
}

SurfacePtr kept(DocumentState& state, const RenderKey& key) {
    std::lock_guard lock(state.renderMutex);
    for (auto it = state.rendered.begin(); it != state.rendered.end(); ++it) {
        if (it->first == key) {
            state.rendered.splice(state.rendered.begin(), state.rendered, it);
            return it->second;
        }
    }
    return nullptr;
}

// The page drawn on a worker queue; waits for it no longer than the short wait.
std::optional<SurfacePtr> drawSoon(const std::shared_ptr<DocumentState>& state, const RenderKey& key,
                                   const std::function<void()>& whenLate) {
    std::shared_ptr<PendingRender> job;
    bool start = false;
    {
        std::lock_guard lock(state->renderMutex);
        for (auto& [pendingKey, pending] : state->pending) {
            if (pendingKey == key) {
                job = pending;
            }
        }
        if (!job) {
            job = std::make_shared<PendingRender>();
            state->pending.emplace_back(key, job);
            start = true;
        }
    }
    if (start) {
        dispatch::Queue::global(dispatch::QoS::userInitiated).async([state, key, job] {
            auto pixels = state->draw(key);
            keep(*state, key, pixels);
            {
                std::lock_guard lock(state->renderMutex);
                std::erase_if(state->pending, [&](const auto& entry) { return entry.second == job; });
            }
            std::vector<std::function<void()>> waiting;
            {
                std::lock_guard lock(job->mutex);
                job->done = true;
                job->pixels = pixels;
                waiting = std::move(job->whenReady);
            }
            job->ready.notify_all();
            for (auto& call : waiting) {
                dispatch::Queue::main().async(std::move(call));
            }
        });
    }
    std::unique_lock lock(job->mutex);
    if (job->ready.wait_for(lock, detail::pageWait(), [&] { return job->done; })) {
        return job->pixels;
    }
    job->whenReady.push_back(whenLate);
    return std::nullopt;
}

} // namespace

void Page::draw(DisplayBox box, ui::GraphicsContext& context, std::function<void()> whenLate) const {
    auto document = document_.lock();
    if (!document) {
        return;
    }
    document->refreshRendering();
    const auto& state = document->state();
    double width = 0, height = 0, dx = 0, dy = 0;
    bool clip = false;
    unsigned generation = 0;
    {
        std::lock_guard lock(state->mutex);
        if (!state->structure) {
            return;
        }
        // poppler draws the crop box at the origin; another box moves it by their offset and clips to the box.
        auto crop = pageBox(*state->structure, index_, DisplayBox::cropBox);
        auto wanted = box == DisplayBox::cropBox ? crop : pageBox(*state->structure, index_, box);
        bool turned = pageRotation(*state->structure, index_) % 180 != 0;
        clip = box != DisplayBox::cropBox && pageRotation(*state->structure, index_) == 0;
        width = clip ? wanted.width() : turned ? crop.height() : crop.width();
        height = clip ? wanted.height() : turned ? crop.width() : crop.height();
        dx = crop.minX() - wanted.minX();
        dy = wanted.maxY() - crop.maxY();
    }
    {
        std::lock_guard lock(state->renderMutex);
        generation = state->generation;
    }
    cairo_t* cairo = context.cairo();
    auto placed = place(cairo, index_, generation, width, height, clip, dx, dy);
    if (!placed) {
        return;
    }
    auto pixels = kept(*state, placed->key);
    if (!pixels && !whenLate) {
        pixels = state->draw(placed->key);
        keep(*state, placed->key, pixels);
    } else if (!pixels) {
        auto soon = drawSoon(state, placed->key, whenLate);
        if (!soon) {
            cairo_save(cairo);
            cairo_set_source_rgb(cairo, 0.94, 0.94, 0.95);
            cairo_rectangle(cairo, 0, 0, width, height);
            cairo_fill(cairo);
            cairo_restore(cairo);
            return;
        }
        pixels = *soon;
    }
    if (pixels) {
        paint(cairo, *placed, pixels.get());
    }
}

} // namespace pdf
