#include "pdf/Document.h"

#include "dispatch/Queue.h"
#include "foundation/FileManager.h"
#include "pdf/AnnotationCoding.h"
#include "pdf/ContentLimits.h"
#include "pdf/DocumentState.h"
#include "pdf/Page.h"
#include "pdf/PageMemory.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <cstring>

namespace pdf {

namespace {

constexpr long fileWriteUnknownError = 512;

// The worker's answer to opening a document's bytes with a password; none without a worker.
std::optional<worker::Message> openInWorker(const std::shared_ptr<detail::Worker>& process, const std::string& password,
                                            const fnd::Data& bytes) {
    if (!process) {
        return std::nullopt;
    }
    return process->request(worker::Request::open,
                            worker::Writer()
                                .bytes(password)
                                .bytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()})
                                .take());
}

} // namespace

// --- State

bool DocumentState::open(const std::string& candidate) {
    if (!workerProcess || workerProcess->failed()) {
        workerProcess = detail::Worker::start();
    }
    auto answer = openInWorker(workerProcess, candidate, original);
    auto status = answer ? worker::Status(answer->kind) : worker::Status::failed;
    if (status != worker::Status::ok) {
        locked = status == worker::Status::needsPassword;
        return false;
    }
    worker::Reader in(answer->payload);
    int pages = in.i32();
    bool isEncrypted = in.u32() != 0;
    auto previous = password;
    password = candidate;
    // Read here only once the worker has read it, within its limits, with the same library.
    auto reading = in.ok() && pages >= 0 ? reader(original) : nullptr;
    if (!reading) {
        password = previous;
        locked = false;
        return false;
    }
    locked = false;
    encrypted = isEncrypted;
    pageCount = pages;
    structure = std::move(reading);
    renderingStale = false;
    forgetRenderings();
    return true;
}

std::unique_ptr<QPDF> DocumentState::reader(const fnd::Data& bytes, bool* needsPassword) const {
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                               password.empty() ? nullptr : password.c_str());
        pdf->getAllPages();
        return pdf;
    } catch (const QPDFExc& error) {
        if (needsPassword != nullptr) {
            *needsPassword = error.getErrorCode() == qpdf_e_password;
        }
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool DocumentState::render(const fnd::Data& bytes) {
    auto answer = openInWorker(workerProcess, password, bytes);
    if (!answer || worker::Status(answer->kind) != worker::Status::ok) {
        return false;
    }
    forgetRenderings();
    return true;
}

void DocumentState::forgetRenderings() {
    std::lock_guard lock(renderMutex);
    ++generation;
    rendered.clear();
}

SurfacePtr DocumentState::draw(const RenderKey& key) {
    auto stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, key.width);
    auto size = std::size_t(stride) * std::size_t(key.height);
    auto shared = detail::PageMemory::create(size);
    if (!shared) {
        return nullptr;
    }
    SurfacePtr out;
    auto current = currentWorker();
    auto answer = current ? current->request(worker::Request::render, key.request, shared->descriptor()) : std::nullopt;
    const unsigned char* pixels =
        answer && worker::Status(answer->kind) == worker::Status::ok ? shared->pixels() : nullptr;
    if (pixels != nullptr) {
        out = SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height), SurfaceRelease());
        if (cairo_surface_status(out.get()) == CAIRO_STATUS_SUCCESS &&
            cairo_image_surface_get_stride(out.get()) == stride) {
            cairo_surface_flush(out.get());
            std::memcpy(cairo_image_surface_get_data(out.get()), pixels, size);
            cairo_surface_mark_dirty(out.get());
        } else {
            out.reset();
        }
    }
    return out;
}

// --- Document

std::shared_ptr<Document> Document::create(const fnd::Data& data) {
    auto state = std::make_shared<DocumentState>();
    state->original = data;
    if (!state->open("") && !state->locked) {
        return nullptr;
    }
    if (state->locked) {
        state->encrypted = true;
    }
    auto document = std::make_shared<Document>(std::move(state));
    document->makePages();
    return document;
}

std::shared_ptr<Document> Document::create(const fnd::URL& fileURL) {
    if (!fileURL.isFileURL()) {
        return nullptr;
    }
    auto data = fnd::FileManager::defaultManager()->contents(fileURL.path());
    if (!data) {
        return nullptr;
    }
    auto document = create(*data);
    if (document) {
        document->url_ = fileURL;
    }
    return document;
}

struct Document::FindJob {
    std::atomic<bool> cancelled{false};
};

Document::Document(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}

Document::~Document() {
    if (find_) {
        find_->cancelled = true;
    }
}

void Document::makePages() {
    pages_.clear();
    std::lock_guard lock(state_->mutex);
    int count = state_->locked ? 0 : state_->pageCount;
    // Made as they are asked for: a document of many pages costs a pointer per page until it is shown.
    pages_.resize(std::size_t(count));
}

int Document::pageCount() const {
    return int(pages_.size());
}

std::shared_ptr<Page> Document::page(int index) {
    if (index < 0 || index >= pageCount()) {
        return nullptr;
    }
    auto& page = pages_[std::size_t(index)];
    if (!page) {
        page = std::make_shared<Page>(weak_from_this(), index);
    }
    return page;
}

std::optional<int> Document::index(const Page& page) const {
    auto i = std::size_t(page.index());
    if (i < pages_.size() && pages_[i].get() == &page) {
        return page.index();
    }
    return std::nullopt;
}

ui::Size Document::pageSize(int index, DisplayBox box) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->structure || index < 0 || index >= pageCount()) {
        return {};
    }
    auto bounds = pageBox(*state_->structure, index, box);
    return pageRotation(*state_->structure, index) % 180 == 0 ? bounds.size : ui::Size{bounds.height(), bounds.width()};
}

bool Document::isEncrypted() const {
    return state_->encrypted;
}

bool Document::isLocked() const {
    return state_->locked;
}

bool Document::unlock(const std::string& password) {
    if (!state_->locked) {
        return true;
    }
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open(password)) {
            state_->locked = true;
            return false;
        }
    }
    makePages();
    if (auto delegate = delegate_.lock()) {
        delegate->documentDidUnlock(*this);
    }
    return true;
}

bool Document::allowsDocumentChanges() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->structure) {
        return false;
    }
    try {
        return state_->structure->allowModifyOther();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<fnd::Data> Document::dataRepresentation() const {
    bool changed =
        std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page && page->annotationsChanged(); });
    if (!changed || state_->locked) {
        return state_->original;
    }
    std::lock_guard lock(state_->mutex);
    auto pdf = state_->reader(state_->original);
    if (!pdf) {
        return std::nullopt;
    }
    try {
        for (const auto& page : pages_) {
            if (page && page->annotationsChanged()) {
                writeAnnotations(*pdf, page->index(), page->annotations());
            }
        }
        QPDFWriter writer(*pdf);
        writer.setOutputMemory();
        // The original encryption, with the keys the password opened.
        writer.setPreserveEncryption(true);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        auto* bytes = buffer->getBuffer();
        return fnd::Data(bytes, bytes + buffer->getSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::expected<void, fnd::Error> Document::write(const std::filesystem::path& path) const {
    auto data = dataRepresentation();
    if (!data) {
        return std::unexpected(fnd::Error::described(fnd::CocoaError::domain, fileWriteUnknownError,
                                                     "The PDF document could not be written."));
    }
    return fnd::FileManager::defaultManager()->createFile(path, *data, fnd::FileProtection::complete);
}

std::expected<void, fnd::Error> Document::write(const fnd::URL& fileURL) const {
    if (!fileURL.isFileURL()) {
        return std::unexpected(fnd::Error::described(fnd::CocoaError::domain, fileWriteUnknownError,
                                                     "A PDF document is written to a file URL only."));
    }
    return write(std::filesystem::path(fileURL.path()));
}

void Document::annotationsDidChange() {
    std::lock_guard lock(state_->mutex);
    state_->renderingStale = true;
}

void Document::refreshRendering() const {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->renderingStale) {
            return;
        }
        state_->renderingStale = false;
    }
    if (auto data = dataRepresentation()) {
        std::lock_guard lock(state_->mutex);
        state_->render(*data);
    }
}

namespace {

// The worker's find flags, as poppler takes them.
std::uint32_t findFlags(FindOptions options) {
    constexpr std::uint32_t caseSensitive = 1u << 0, ignoreDiacritics = 1u << 3;
    std::uint32_t flags = 0;
    if (!ui::contains(options, FindOptions::caseInsensitive)) {
        flags |= caseSensitive;
    }
    if (ui::contains(options, FindOptions::diacriticInsensitive)) {
        flags |= ignoreDiacritics;
    }
    return flags;
}

struct PageMatch {
    ui::Rect bounds;
    std::string text;
};

std::vector<PageMatch> findOnPage(DocumentState& state, int index, const std::string& text, FindOptions options) {
    std::vector<PageMatch> out;
    auto process = state.currentWorker();
    auto answer = process ? process->request(worker::Request::find,
                                             worker::Writer().i32(index).bytes(text).u32(findFlags(options)).take())
                          : std::nullopt;
    if (!answer || worker::Status(answer->kind) != worker::Status::ok) {
        return out;
    }
    worker::Reader in(answer->payload);
    auto count = in.u32();
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        double x = in.f64(), y = in.f64(), width = in.f64(), height = in.f64();
        std::string matched(in.bytes());
        if (in.ok()) {
            out.push_back({ui::Rect(x, y, width, height), std::move(matched)});
        }
    }
    return out;
}

} // namespace

std::vector<Selection> Document::findString(const std::string& text, FindOptions options) {
    std::vector<Selection> out;
    if (text.empty()) {
        return out;
    }
    for (int index = 0; index < pageCount(); ++index) {
        for (auto& match : findOnPage(*state_, index, text, options)) {
            out.push_back({page(index), match.bounds, std::move(match.text), std::nullopt});
        }
    }
    return out;
}

void Document::beginFindString(const std::string& text, FindOptions options) {
    cancelFindString();
    auto job = std::make_shared<FindJob>();
    find_ = job;
    auto weak = weak_from_this();
    auto main = dispatch::Queue::main();
    main.async([weak] {
        auto document = weak.lock();
        if (auto delegate = document ? document->delegate() : nullptr) {
            delegate->documentDidBeginDocumentFind(*document);
        }
    });
    // The worker holds the state, not the document: a document dropped mid-search ends it.
    dispatch::Queue::global(dispatch::QoS::userInitiated)
        .async([weak, job, state = state_, text, options, pages = int(pages_.size()), main]() mutable {
            for (int index = 0; index < pages && !job->cancelled && !text.empty(); ++index) {
                auto matches = findOnPage(*state, index, text, options);
                if (matches.empty()) {
                    continue;
                }
                main.async([weak, job, index, matches = std::move(matches)] {
                    auto document = weak.lock();
                    for (const auto& match : matches) {
                        if (!document || job->cancelled) {
                            return;
                        }
                        if (auto delegate = document->delegate()) {
                            delegate->didMatchString(*document,
                                                     {document->page(index), match.bounds, match.text, std::nullopt});
                        }
                    }
                });
            }
            // Let go of the libraries here, before the end is announced: whoever hears it may end the process.
            state.reset();
            main.async([weak, job] {
                auto document = weak.lock();
                if (!document) {
                    return;
                }
                if (document->find_ == job) {
                    document->find_.reset();
                }
                if (auto delegate = document->delegate()) {
                    delegate->documentDidEndDocumentFind(*document);
                }
            });
        });
}

void Document::cancelFindString() {
    if (find_) {
        find_->cancelled = true;
    }
}

bool Document::isFinding() const {
    return find_ != nullptr;
}

} // namespace pdf
