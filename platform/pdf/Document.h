#pragma once

#include "foundation/Data.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "pdf/Annotation.h"
#include "pdf/Page.h"
#include "pdf/Selection.h"
#include "ui/OptionSet.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pdf {

class Document;
class Page;
struct DocumentState;

// What a document tells its delegate, on the main queue; every call is optional.
class DocumentDelegate {
public:
    virtual ~DocumentDelegate() = default;
    virtual void documentDidUnlock(Document& document) { (void)document; }
    virtual void documentDidBeginDocumentFind(Document& document) { (void)document; }
    virtual void didMatchString(Document& document, const Selection& selection) {
        (void)document;
        (void)selection;
    }
    virtual void documentDidEndDocumentFind(Document& document) { (void)document; }
    // The document's worker failed after the opening (a page past its limits, a crash): its pages no longer draw,
    // its text is gone, and it stays failed.
    virtual void documentDidFail(Document& document) { (void)document; }
};

// The annotations of every changed page, by page index.
using AnnotationSnapshot = std::vector<std::pair<int, std::vector<std::shared_ptr<Annotation>>>>;

enum class FindOptions : unsigned {
    none = 0,
    caseInsensitive = 1u << 0,
    diacriticInsensitive = 1u << 1,
};

// A PDF document, read, drawn and searched with poppler in a worker process of its own (see Page::draw); once the
// worker has accepted the file, its structure and annotations are read and written here with qpdf. A file the
// worker refuses, crashes over, or cannot read within its limits and deadline gives no document. A search may run
// while views draw it. Held by shared_ptr; main thread only unless said.
class Document : public std::enable_shared_from_this<Document> {
public:
    // None for bytes that are not a PDF, or that the worker cannot read within its limits.
    static std::shared_ptr<Document> create(const fnd::Data& data);
    // The same, sharing the bytes rather than copying them.
    static std::shared_ptr<Document> create(std::shared_ptr<const fnd::Data> data);
    // None when the file cannot be read or is not a PDF.
    static std::shared_ptr<Document> create(const fnd::URL& fileURL);
    explicit Document(std::shared_ptr<DocumentState> state);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    const std::optional<fnd::URL>& documentURL() const { return url_; }

    // Zero while the document is locked.
    int pageCount() const;
    // The same page object each time; none out of range.
    std::shared_ptr<Page> page(int index);
    // The page's index, or none for a page of another document.
    std::optional<int> index(const Page& page) const;
    // The page's box as shown (rotation applied), without making its page: for laying out many pages.
    ui::Size pageSize(int index, DisplayBox box) const;

    bool isEncrypted() const;
    bool isLocked() const;
    // True when the password opens the document (or it was not locked); the delegate hears that it unlocked.
    bool unlock(const std::string& password);
    // The file's permission to modify its content (always true for an unencrypted document).
    bool allowsDocumentChanges() const;

    // The file with its annotations as they are now, encrypted as it was read: the original bytes when nothing
    // changed or while it is locked; none when writing fails.
    std::optional<fnd::Data> dataRepresentation() const;
    // Written atomically, readable by the owner only.
    std::expected<void, fnd::Error> write(const std::filesystem::path& path) const;
    std::expected<void, fnd::Error> write(const fnd::URL& fileURL) const;

    // Every match, in page order.
    std::vector<Selection> findString(const std::string& text, FindOptions options = FindOptions::none);
    // A worker searches page by page; the delegate hears begin, each match and end on the main queue. A new find
    // cancels the one running.
    void beginFindString(const std::string& text, FindOptions options = FindOptions::none);
    // No match is reported after this returns; the delegate still hears the end.
    void cancelFindString();
    bool isFinding() const;

    std::shared_ptr<DocumentDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<DocumentDelegate>& delegate) { delegate_ = delegate; }

    // For pages and views: the shared state whose lock serialises library calls.
    const std::shared_ptr<DocumentState>& state() const { return state_; }
    // Marks the rendering as older than the annotations.
    void annotationsDidChange();
    // Has the worker draw the annotations from now on, on another thread: pages drawn before show until the new
    // ones are ready. `whenDone` is called on the main queue once it has (also when the rewrite was asked for
    // before and has not ended yet).
    void refreshRendering(std::function<void()> whenDone = {}) const;
    // Whether the worker failed after the opening (see DocumentDelegate::documentDidFail).
    bool hasFailed() const;
    // Ends the worker while nothing on screen shows the document: pages not yet drawn are no longer drawn, those kept
    // stay, and the next page, text or search asked of it starts a worker that opens the file (with the annotations
    // drawn so far) again.
    void releaseWorker();
    // The worker's process id, for tests that end it as a crash would; 0 without one.
    int workerProcessIdentifier() const;
    // A view starts drawing the document: pages it asked for only in passes before the previous one are no longer
    // drawn for it.
    void beginDrawingPass();

private:
    AnnotationSnapshot annotationSnapshot() const;
    struct FindJob;
    void makePages();

    std::shared_ptr<DocumentState> state_;
    std::optional<fnd::URL> url_;
    std::vector<std::shared_ptr<Page>> pages_;
    std::weak_ptr<DocumentDelegate> delegate_;
    std::shared_ptr<FindJob> find_;
};

namespace detail {

// How many files were given to a worker to open, for tests of work that must not open one.
unsigned openedDocumentCount();
// The processes of the workers that documents alive hold now, for tests that count them.
std::vector<int> documentWorkerProcesses();
// Whether a worker of a document alive still has pages to draw or a rewrite to open, for tests that compare what
// a screen shows once its pages are in.
bool isRenderingPending();

} // namespace detail

} // namespace pdf

template <> struct ui::IsOptionSet<pdf::FindOptions> : std::true_type {};
