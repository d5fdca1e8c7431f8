#include "pdf/Document.h"

#include "dispatch/Group.h"
#include "dispatch/Queue.h"
#include "foundation/FileManager.h"
#include "pdf/AnnotationCoding.h"
#include "pdf/ContentLimits.h"
#include "pdf/DocumentState.h"
#include "pdf/Page.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <cstring>

namespace pdf {

namespace {

constexpr long fileWriteUnknownError = 512;

std::optional<std::string> takeText(char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string out = text;
    g_free(text);
    return out;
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

} // namespace

// --- State

namespace {

PopplerDocumentPtr popplerDocument(const fnd::Data& bytes, bool* encrypted) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    // Never with a password: poppler 22.12's glib binding crashes when given one.
    PopplerDocumentPtr document(poppler_document_new_from_bytes(data, nullptr, &error));
    g_bytes_unref(data);
    if (error != nullptr) {
        if (encrypted != nullptr) {
            *encrypted = error->domain == POPPLER_ERROR && error->code == POPPLER_ERROR_ENCRYPTED;
        }
        g_error_free(error);
    }
    return document;
}

std::optional<fnd::Data> decrypted(QPDF& pdf) {
    try {
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setPreserveEncryption(false);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return fnd::Data(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// poppler reads a file's structure on another thread while qpdf reads it here: opening reads no content, and the
// document is dropped unused when qpdf refuses the file.
class PopplerOpening {
public:
    explicit PopplerOpening(const fnd::Data& bytes) {
        done_.enter();
        dispatch::Queue::global(dispatch::QoS::userInitiated).async([this, &bytes] {
            document_ = popplerDocument(bytes, nullptr);
            done_.leave();
        });
    }
    ~PopplerOpening() { done_.wait(); }
    PopplerOpening(const PopplerOpening&) = delete;
    PopplerOpening& operator=(const PopplerOpening&) = delete;

    PopplerDocumentPtr take() {
        done_.wait();
        return std::move(document_);
    }

private:
    dispatch::Group done_;
    PopplerDocumentPtr document_;
};

} // namespace

bool DocumentState::open(const std::string& candidate) {
    auto previous = password;
    password = candidate;
    PopplerOpening opening(original);
    bool needsPassword = false;
    auto reading = reader(original, &needsPassword);
    // Content past the limits never reaches poppler's drawing; nor does a document qpdf cannot read.
    if (!reading || !detail::contentWithinLimits(*reading)) {
        password = previous;
        locked = needsPassword;
        return false;
    }
    auto document = opening.take();
    if (!document) {
        // A password opens it: poppler reads the copy that qpdf decrypted with it.
        if (auto plain = decrypted(*reading)) {
            document = popplerDocument(*plain, nullptr);
        }
    }
    if (!document) {
        password = previous;
        locked = false;
        return false;
    }
    locked = false;
    encrypted = reading->isEncrypted();
    structure = std::move(reading);
    rendering = std::move(document);
    renderingStale = false;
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
    bool needsPassword = false;
    auto document = popplerDocument(bytes, &needsPassword);
    if (!document && needsPassword) {
        if (auto pdf = reader(bytes)) {
            if (auto plain = decrypted(*pdf)) {
                document = popplerDocument(*plain, nullptr);
            }
        }
    }
    if (!document) {
        return false;
    }
    rendering = std::move(document);
    return true;
}

PopplerPagePtr DocumentState::popplerPage(int index) const {
    if (!rendering || index < 0 || index >= poppler_document_get_n_pages(rendering.get())) {
        return nullptr;
    }
    return PopplerPagePtr(poppler_document_get_page(rendering.get(), index));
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
    int count = state_->rendering && !state_->locked ? poppler_document_get_n_pages(state_->rendering.get()) : 0;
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

PopplerFindFlags findFlags(FindOptions options) {
    unsigned flags = POPPLER_FIND_DEFAULT;
    if (!ui::contains(options, FindOptions::caseInsensitive)) {
        flags |= POPPLER_FIND_CASE_SENSITIVE;
    }
    if (ui::contains(options, FindOptions::diacriticInsensitive)) {
        flags |= POPPLER_FIND_IGNORE_DIACRITICS;
    }
    return PopplerFindFlags(flags);
}

struct PageMatch {
    ui::Rect bounds;
    std::string text;
};

// poppler's find rectangles have their origin at the crop box's bottom left; its text areas at its top left.
std::vector<PageMatch> findOnPage(DocumentState& state, int index, const std::string& text, FindOptions options) {
    std::vector<PageMatch> out;
    std::lock_guard lock(state.mutex);
    auto page = state.popplerPage(index);
    if (!page) {
        return out;
    }
    PopplerRectangle crop;
    poppler_page_get_crop_box(page.get(), &crop);
    double width = 0, height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    GList* found = poppler_page_find_text_with_options(page.get(), text.c_str(), findFlags(options));
    for (GList* item = found; item != nullptr; item = item->next) {
        auto* r = static_cast<PopplerRectangle*>(item->data);
        PopplerRectangle area{r->x1, height - r->y2, r->x2, height - r->y1};
        auto matched = takeText(poppler_page_get_text_for_area(page.get(), &area)).value_or("");
        matched = trimmed(matched);
        out.push_back({ui::Rect(crop.x1 + r->x1, crop.y1 + r->y1, r->x2 - r->x1, r->y2 - r->y1),
                       matched.empty() ? text : matched});
        poppler_rectangle_free(r);
    }
    g_list_free(found);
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
