#include "pdf/worker/Engine.h"

#include "pdf/ContentLimits.h"

#include <GlobalParams.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <cairo-pdf.h>
#include <poppler.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace pdf::worker {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
using PopplerDocumentPtr = std::unique_ptr<PopplerDocument, GObjectRelease>;
using PopplerPagePtr = std::unique_ptr<PopplerPage, GObjectRelease>;

Message reply(Status status, std::string payload = {}) {
    return Message{std::uint32_t(status), std::move(payload), -1};
}

PopplerDocumentPtr popplerDocument(const std::string& bytes) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    // Never with a password: poppler 22.12's glib binding crashes when given one.
    PopplerDocumentPtr document(poppler_document_new_from_bytes(data, nullptr, &error));
    g_bytes_unref(data);
    if (error != nullptr) {
        g_error_free(error);
    }
    return document;
}

// The file as poppler reads it to draw, read by a reader of its own before poppler draws from it: a page's content
// is checked against the limits when the page is first asked for, the form's widgets when the file is opened.
// poppler keeps its tables while a reader holds them.
class CheckedContent {
public:
    // Reads `bytes`, which outlive it.
    explicit CheckedContent(const std::string& bytes) : bytes_(bytes) { read(); }
    // Reads a copy of its own.
    explicit CheckedContent(std::string&& owned) : owned_(std::move(owned)), bytes_(owned_) { read(); }
    CheckedContent(const CheckedContent&) = delete;
    CheckedContent& operator=(const CheckedContent&) = delete;

    // Whether poppler reads the file, and its first page and its form's widgets are within the limits.
    bool opensWithin() { return document_->isOk() && page(0) && checked([&] { return check_->form(); }); }
    bool page(int index) { return checked([&] { return check_->page(index); }); }
    // Nobody waits for the answer any more: the check under way ends, refusing.
    void abandon() { abandoned_ = true; }

private:
    void read() {
        detail::ContentLimits limits;
        limits.abandoned = &abandoned_;
        document_ = std::make_unique<PDFDoc>(new MemStream(bytes_.data(), 0, Goffset(bytes_.size()), Object(objNull)),
                                             std::nullopt, std::nullopt, nullptr, [this] { rebuilt_ = true; });
        check_ = std::make_unique<detail::ContentCheck>(*document_, limits);
    }
    // A table rebuilt while it read: what it read before may not be what poppler draws, so it reads again.
    template <typename Check>
    bool checked(const Check& check) {
        rebuilt_ = false;
        if (!check()) {
            return false;
        }
        if (rebuilt_) {
            check_->tableRebuilt();
            return check();
        }
        return true;
    }

    GlobalParamsIniter tables_{[](ErrorCategory, Goffset, const char*) {}};
    std::string owned_;
    const std::string& bytes_;
    std::atomic<bool> abandoned_{false};
    bool rebuilt_ = false;
    std::unique_ptr<PDFDoc> document_;
    std::unique_ptr<detail::ContentCheck> check_;
};

// poppler opens the file for drawing on a thread of its own, then checks what drawing its first page and its form
// runs, while the caller reads its structure with qpdf. The thread's stack is as large as the reading thread's; a
// caller that leaves early does not wait for the check.
class PopplerOpening {
public:
    explicit PopplerOpening(const std::string& bytes) : bytes_(bytes) {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, std::size_t(8) << 20);
        started_ = pthread_create(&thread_, &attributes, &PopplerOpening::run, this) == 0;
        pthread_attr_destroy(&attributes);
    }
    ~PopplerOpening() {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
            if (content_) {
                content_->abandon();
            }
        }
        join();
    }
    PopplerOpening(const PopplerOpening&) = delete;
    PopplerOpening& operator=(const PopplerOpening&) = delete;

    // Whether poppler opened the file and its first page and form are within the limits.
    bool within() {
        if (!join()) {
            // No thread: read here, once.
            read();
            joined_ = true;
        }
        return within_;
    }
    // Whether poppler could not open it at all (a password, which the caller may have), rather than refused it.
    bool unopened() {
        within();
        return !document_;
    }
    PopplerDocumentPtr takeDocument() { return std::move(document_); }
    std::unique_ptr<CheckedContent> takeContent() { return std::move(content_); }

private:
    static void* run(void* opening) {
        static_cast<PopplerOpening*>(opening)->read();
        return nullptr;
    }
    void read() {
        document_ = popplerDocument(bytes_);
        if (!document_) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            if (abandoned_) {
                return;
            }
            content_ = std::make_unique<CheckedContent>(bytes_);
        }
        within_ = content_->opensWithin();
    }
    // Whether the thread ran.
    bool join() {
        if (started_) {
            pthread_join(thread_, nullptr);
            started_ = false;
            joined_ = true;
        }
        return joined_;
    }

    const std::string& bytes_;
    pthread_t thread_{};
    bool started_ = false;
    bool joined_ = false;
    std::mutex mutex_;
    bool abandoned_ = false;
    PopplerDocumentPtr document_;
    std::unique_ptr<CheckedContent> content_;
    bool within_ = false;
};

std::optional<std::string> decrypted(QPDF& pdf) {
    try {
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setPreserveEncryption(false);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string trimmed(std::string text) {
    auto isSpace = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && isSpace(text.back())) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) {
        ++start;
    }
    return text.substr(start);
}

// Writes the pixels at the start of the page memory; false when it is smaller than they are.
bool writeAll(int descriptor, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        auto written = ::pwrite(descriptor, data + done, size - done, off_t(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += std::size_t(written);
    }
    return true;
}

std::string takeText(char* text) {
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

} // namespace

struct Engine::Loaded {
    // qpdf's input, and the content reader's when poppler draws the file itself: it must outlive them.
    std::string bytes;
    std::unique_ptr<QPDF> structure;
    std::unique_ptr<CheckedContent> content;
    PopplerDocumentPtr document;

    PopplerPagePtr page(int index) const {
        if (index < 0 || index >= poppler_document_get_n_pages(document.get())) {
            return nullptr;
        }
        return PopplerPagePtr(poppler_document_get_page(document.get(), index));
    }
};

namespace {

std::mutex readiedMutex;
std::vector<unsigned char> readiedPixels;

} // namespace

void readyPixels(std::size_t bytes) {
    // Made whole (its pages written) before it is handed over.
    std::vector<unsigned char> made(std::min(bytes, Engine::keptPixelBytes));
    std::lock_guard lock(readiedMutex);
    readiedPixels = std::move(made);
}

Engine::Engine() = default;
Engine::~Engine() = default;

Message Engine::handle(Message request) {
    Reader in(request.payload);
    int descriptor = request.descriptor;
    Message out = reply(Status::failed);
    switch (Request(request.kind)) {
    case Request::open:
        out = open(in);
        break;
    case Request::render:
        out = render(in, descriptor);
        break;
    case Request::text:
        out = text(in);
        break;
    case Request::find:
        out = find(in);
        break;
    case Request::makeWorker:
    case Request::ready:
        break;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return out;
}

namespace {

// An attribute a page inherits from the page tree above it; null when no node holds it. A tree that loops ends at
// the bound.
QPDFObjectHandle inherited(QPDFObjectHandle node, const char* key) {
    for (int step = 0; step < 1000 && node.isDictionary(); ++step) {
        auto value = node.getKey(key);
        if (!value.isNull()) {
            return value;
        }
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

std::optional<Box> rectangle(QPDFObjectHandle array) {
    if (!array.isRectangle()) {
        return std::nullopt;
    }
    auto r = array.getArrayAsRectangle();
    return Box{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::abs(r.urx - r.llx), std::abs(r.ury - r.lly)};
}

// What pages inherit, read once for each node of the page tree rather than once for each page below it.
class Inheritance {
public:
    QPDFObjectHandle of(QPDFObjectHandle page, const char* key) {
        auto own = page.getKey(key);
        if (!own.isNull()) {
            return own;
        }
        auto parent = page.getKey("/Parent");
        if (!parent.isIndirect()) {
            return inherited(parent, key);
        }
        auto [at, added] = fromNodes_.try_emplace({parent.getObjGen(), key});
        if (added) {
            at->second = inherited(parent, key);
        }
        return at->second;
    }

private:
    std::map<std::pair<QPDFObjGen, std::string_view>, QPDFObjectHandle> fromNodes_;
};

// A page's boxes as readers fall back for them: a missing bleed, trim or art box is the crop box, a missing crop box
// the media box, a missing media box a US letter page; a box that is there but no rectangle is the media box.
void writeBoxes(Writer& out, QPDFObjectHandle page, Inheritance& inheritance) {
    auto media = rectangle(inheritance.of(page, "/MediaBox")).value_or(Box{0, 0, 612, 792});
    auto cropBox = inheritance.of(page, "/CropBox");
    auto crop = cropBox.isNull() ? media : rectangle(cropBox).value_or(media);
    auto write = [&](const Box& box) { out.f64(box.x).f64(box.y).f64(box.width).f64(box.height); };
    write(media);
    write(crop);
    for (const char* key : {"/BleedBox", "/TrimBox", "/ArtBox"}) {
        auto box = page.getKey(key);
        write(box.isNull() ? crop : rectangle(box).value_or(media));
    }
}

int rotation(QPDFObjectHandle page, Inheritance& inheritance) {
    auto rotate = inheritance.of(page, "/Rotate");
    if (!rotate.isInteger()) {
        return 0;
    }
    auto degrees = rotate.getIntValue() % 360;
    degrees = degrees < 0 ? degrees + 360 : degrees;
    return int(degrees / 90 * 90);
}

// Every page poppler counts: those qpdf's page tree does not hold are empty.
void writeGeometry(Writer& out, QPDF& structure, int pages) {
    const auto& tree = structure.getAllPages();
    Inheritance inheritance;
    for (int index = 0; index < pages; ++index) {
        if (std::size_t(index) >= tree.size()) {
            for (int box = 0; box < 5; ++box) {
                out.f64(0).f64(0).f64(0).f64(0);
            }
            out.i32(0);
            continue;
        }
        writeBoxes(out, tree[std::size_t(index)], inheritance);
        out.i32(rotation(tree[std::size_t(index)], inheritance));
    }
}

bool allowsChanges(QPDF& structure) {
    try {
        return structure.allowModifyOther();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// The file is read as the app reads it: qpdf's structure (pages, encryption, permissions), while poppler opens it for
// drawing and its first page and form are checked against the limits; then the first page is drawn small, so that a
// first page poppler cannot draw within the limits fails the opening. Every other page is checked when it is first
// asked for. The answer carries what the app lays the pages out with.
Message Engine::open(Reader& in) {
    loaded_.reset();
    std::string password(in.bytes());
    auto loaded = std::make_unique<Loaded>();
    loaded->bytes = std::string(in.bytes());
    if (!in.ok()) {
        return reply(Status::failed);
    }
    PopplerOpening opening(loaded->bytes);
    try {
        loaded->structure = std::make_unique<QPDF>();
        loaded->structure->setSuppressWarnings(true);
        loaded->structure->processMemoryFile("document", loaded->bytes.data(), loaded->bytes.size(),
                                             password.empty() ? nullptr : password.c_str());
        loaded->structure->getAllPages();
    } catch (const QPDFExc& error) {
        return reply(error.getErrorCode() == qpdf_e_password ? Status::needsPassword : Status::refused);
    } catch (const std::exception&) {
        return reply(Status::refused);
    }
    if (opening.within()) {
        loaded->document = opening.takeDocument();
        loaded->content = opening.takeContent();
    } else if (opening.unopened()) {
        // A password opens it: poppler reads the copy that qpdf decrypted with it.
        if (auto plain = decrypted(*loaded->structure)) {
            loaded->document = popplerDocument(*plain);
            loaded->content = std::make_unique<CheckedContent>(std::move(*plain));
            if (!loaded->content->opensWithin()) {
                loaded->document.reset();
            }
        }
    }
    if (!loaded->document) {
        return reply(Status::refused);
    }
    int pages = poppler_document_get_n_pages(loaded->document.get());
    // The app reads and writes annotations through qpdf's pages: more of them than poppler draws (a page listed a
    // million times, which poppler counts as none) are pages nobody sees, read at the app's cost.
    if (loaded->structure->getAllPages().size() > std::size_t(std::max(pages, 0))) {
        return reply(Status::refused);
    }
    Writer out;
    out.i32(pages).u32(loaded->structure->isEncrypted() ? 1 : 0).u32(allowsChanges(*loaded->structure) ? 1 : 0);
    try {
        writeGeometry(out, *loaded->structure, pages);
    } catch (const std::exception&) {
        return reply(Status::refused);
    }
    if (auto first = loaded->page(0)) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_t* cairo = cairo_create(surface);
        cairo_scale(cairo, 0.01, 0.01);
        poppler_page_render(first.get(), cairo);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    loaded_ = std::move(loaded);
    return reply(Status::ok, out.take());
}

Message Engine::render(Reader& in, int descriptor) {
    int index = in.i32();
    int width = in.i32(), height = in.i32(), stride = in.i32();
    cairo_matrix_t matrix;
    matrix.xx = in.f64();
    matrix.yx = in.f64();
    matrix.xy = in.f64();
    matrix.yy = in.f64();
    matrix.x0 = in.f64();
    matrix.y0 = in.f64();
    bool clip = in.u32() != 0;
    double clipWidth = in.f64(), clipHeight = in.f64(), dx = in.f64(), dy = in.f64();
    auto page = loaded_ ? loaded_->page(index) : nullptr;
    if (!in.ok() || !page || descriptor < 0 || width <= 0 || height <= 0 ||
        stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)) {
        return reply(Status::failed);
    }
    if (!loaded_->content->page(index)) {
        return reply(Status::refused);
    }
    auto size = std::size_t(stride) * std::size_t(height);
    // Drawn into memory of this process's own, used again for the next page, and written into the app's memory
    // whole: mapping the app's memory here would allocate and map each of its pages one by one, which costs more
    // than the drawing. A large buffer is not kept for the next page.
    if (pixels_.size() < size) {
        std::vector<unsigned char> readied;
        {
            std::lock_guard lock(readiedMutex);
            readied.swap(readiedPixels);
        }
        // Either is zero throughout.
        pixels_ = readied.size() >= size ? std::move(readied) : std::vector<unsigned char>(size);
    } else {
        std::fill_n(pixels_.begin(), size, 0);
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels_.data(), CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_matrix(cairo, &matrix);
    // poppler draws the crop box at the origin; another box moves it by their offset and clips to the box.
    if (clip) {
        cairo_rectangle(cairo, 0, 0, clipWidth, clipHeight);
        cairo_clip(cairo);
        cairo_translate(cairo, dx, dy);
    }
    poppler_page_render(page.get(), cairo);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    bool written = writeAll(descriptor, pixels_.data(), size);
    if (size > keptPixelBytes) {
        pixels_ = {};
    }
    return reply(written ? Status::ok : Status::failed);
}

Message Engine::text(Reader& in) {
    int index = in.i32();
    auto page = loaded_ ? loaded_->page(index) : nullptr;
    if (!in.ok() || !page) {
        return reply(Status::failed);
    }
    if (!loaded_->content->page(index)) {
        return reply(Status::refused);
    }
    return reply(Status::ok, Writer().bytes(takeText(poppler_page_get_text(page.get()))).take());
}

// poppler's find rectangles have their origin at the crop box's bottom left; its text areas at its top left. The
// matches come back in page space.
Message Engine::find(Reader& in) {
    int index = in.i32();
    auto page = loaded_ ? loaded_->page(index) : nullptr;
    std::string text(in.bytes());
    auto flags = PopplerFindFlags(in.u32());
    if (!in.ok() || !page || text.empty()) {
        return reply(Status::failed);
    }
    if (!loaded_->content->page(index)) {
        return reply(Status::refused);
    }
    PopplerRectangle crop;
    poppler_page_get_crop_box(page.get(), &crop);
    double width = 0, height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    Writer out;
    std::uint32_t count = 0;
    GList* found = poppler_page_find_text_with_options(page.get(), text.c_str(), flags);
    Writer items;
    for (GList* item = found; item != nullptr; item = item->next) {
        auto* r = static_cast<PopplerRectangle*>(item->data);
        PopplerRectangle area{r->x1, height - r->y2, r->x2, height - r->y1};
        auto matched = trimmed(takeText(poppler_page_get_text_for_area(page.get(), &area)));
        items.f64(crop.x1 + r->x1).f64(crop.y1 + r->y1).f64(r->x2 - r->x1).f64(r->y2 - r->y1);
        items.bytes(matched.empty() ? text : matched);
        ++count;
        poppler_rectangle_free(r);
    }
    g_list_free(found);
    return reply(Status::ok, out.u32(count).take() + items.take());
}

namespace {

// Two pages of text in an embedded font, compressed, as most documents are made: reading it readies what reading
// those takes (the font configuration, the font found and embedded, the decoders, the readers' tables); a template's
// copies inherit it readied.
std::string sampleDocument() {
    std::string out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &out, 200, 100);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_font_size(cairo, 14);
    for (int page = 0; page < 2; ++page) {
        cairo_move_to(cairo, 10, 50);
        cairo_show_text(cairo, "Aa1 Bb2");
        cairo_show_page(cairo);
    }
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    bool made = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return made ? out : std::string();
}

} // namespace

void warmUp() {
    Engine engine;
    auto opened = engine.handle({std::uint32_t(Request::open), Writer().bytes("").bytes(sampleDocument()).take()});
    if (Status(opened.kind) == Status::ok) {
        (void)engine.handle({std::uint32_t(Request::text), Writer().i32(0).take()});
    }
}

void serve(int socket, const std::function<void(bool busy)>& busy, const std::function<void()>& ready) {
    Engine engine;
    while (auto request = receive(socket)) {
        if (Request(request->kind) == Request::ready) {
            if (request->descriptor >= 0) {
                ::close(request->descriptor);
            }
            if (ready) {
                ready();
            }
            continue;
        }
        if (busy) {
            busy(true);
        }
        bool opening = Request(request->kind) == Request::open;
        auto answer = engine.handle(std::move(*request));
        if (busy) {
            busy(false);
        }
        // A page past the limits ends the worker unanswered, as a page past its processor budget does: the document
        // fails, and its owner hears.
        if (!opening && Status(answer.kind) == Status::refused) {
            return;
        }
        if (!send(socket, answer.kind, answer.payload)) {
            return;
        }
    }
}

} // namespace pdf::worker
