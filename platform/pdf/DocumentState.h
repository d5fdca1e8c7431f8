#pragma once

// What stands behind a document; included by this area's sources only.

#include "foundation/Data.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "pdf/Worker.h"

#include <cairo.h>
#include <qpdf/QPDF.hh>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pdf {

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::shared_ptr<cairo_surface_t>;

// A page drawn by the worker: which page, how, and into how many pixels.
struct RenderKey {
    int index = 0;
    unsigned generation = 0;
    int width = 0;
    int height = 0;
    // The worker's matrix (page drawing to pixels) and the box it clips to, as sent.
    std::string request;
    bool operator==(const RenderKey&) const = default;
};

// Pixels of a page and where they lie: `toPixels` maps the page's drawing (points, y downwards) to them. A whole
// page drawn without the view's position can stand in, scaled, for the same page at another scale or generation.
struct Rendering {
    RenderKey key;
    cairo_matrix_t toPixels{};
    bool wholePage = false;
    SurfacePtr pixels;
};

// A page on its way from the worker; whoever waits for it past the short wait is told when it is ready (or when it
// was dropped, so that a view still showing the page asks again).
struct RenderJob {
    Rendering rendering;
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    bool dropped = false;
    // Someone has waited the short wait for it already: nobody waits for it again.
    bool waited = false;
    std::vector<std::function<void()>> whenReady;
    // The drawing pass that last asked for it, and when: a pass's jobs are drawn in the order it asked for them.
    unsigned pass = 0;
    unsigned long asked = 0;
};

// A page's boxes (in DisplayBox order, fallen back as readers do) and rotation, as the worker read them.
struct PageGeometry {
    std::array<ui::Rect, 5> boxes;
    int rotation = 0;
};

// Every outside read of the file (parsing, the content scan, drawing, text, search) is the worker's; the pages'
// geometry comes with its answer to the opening. This process reads the file's structure with qpdf only once the
// worker has accepted it, and only when annotations need it. `mutex` guards `structure`, the geometry, the password
// and the lock state; `renderMutex` the renderings, the queue of jobs and the refresh.
struct DocumentState : std::enable_shared_from_this<DocumentState> {
    DocumentState();
    ~DocumentState();
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    std::recursive_mutex mutex;
    // The file as it was given, shared with whoever handed it in rather than copied.
    std::shared_ptr<const fnd::Data> original;
    std::string password;
    bool encrypted = false;
    bool locked = false;
    int pageCount = 0;
    bool allowsChanges = false;
    std::vector<PageGeometry> geometry;
    // Read when first needed; see readStructure().
    std::unique_ptr<QPDF> structure;
    bool structureUnreadable = false;
    // The document's own worker; a worker that failed fails the document for good.
    std::shared_ptr<detail::Worker> workerProcess;
    // The worker was let go while the document was not shown: the next request starts another.
    bool workerReleased = false;
    unsigned releases = 0;
    bool renderingStale = false;

    // Set once the worker has failed after the opening; `didFail` is then called once, on the main queue.
    std::atomic<bool> failed{false};
    std::function<void()> didFail;
    // Pages the worker was asked to draw, for tests and benchmarks.
    std::atomic<unsigned> renderCount{0};

    // Counts the renderings the worker was given, so that pages drawn from an older one are not taken for the
    // current one (they may still stand in for it, scaled in, until it arrives).
    std::mutex renderMutex;
    std::condition_variable refreshed;
    unsigned generation = 0;
    // Renderings kept, the most recent first.
    std::list<Rendering> rendered;
    // Jobs waiting for the worker; one job at a time runs on a global queue.
    std::vector<std::shared_ptr<RenderJob>> queue;
    // The job the worker draws now.
    std::shared_ptr<RenderJob> current;
    bool running = false;
    // Counts the views' drawing passes: a job no pass asked for since the one before the last is dropped.
    unsigned pass = 0;
    unsigned long asks = 0;
    // A rewrite of the file with these annotations (copied on the main thread) waits for the worker; the snapshot the
    // worker draws now.
    std::optional<AnnotationSnapshot> refresh;
    bool refreshing = false;
    std::vector<std::function<void()>> whenRefreshed;
    AnnotationSnapshot shown;
    // One thread at a time starts a released worker again.
    std::mutex revivalMutex;

    // Has the worker read the file with the password; false when it does not open the document, the worker refuses
    // it or fails over it.
    bool open(const std::string& password);
    // The file's structure, read once the first time it is asked for; null when qpdf cannot read it. Called with
    // `mutex` held.
    QPDF* readStructure();
    // A page's box in page space and its rotation; an empty box and 0 for a page the document does not have. Called
    // with `mutex` held.
    ui::Rect pageBox(int index, DisplayBox box) const;
    int pageRotation(int index) const;
    // Opens `bytes` with the document's password for writing; none (and whether a password is what it lacks) when
    // qpdf cannot read them.
    std::unique_ptr<QPDF> reader(const fnd::Data& bytes, bool* needsPassword = nullptr) const;
    // The file with the snapshot's annotations written into it; none when writing fails.
    std::optional<fnd::Data> rewritten(const AnnotationSnapshot& annotations) const;
    // A request to the worker; none when it fails, and the document fails with it when the worker has gone.
    std::optional<worker::Message> ask(worker::Request kind, const std::string& payload, int descriptor = -1);
    // The worker's pixels for the key; none when it fails.
    SurfacePtr draw(const RenderKey& key);
    // Keeps pixels of the current generation, within a budget of bytes.
    void keep(const Rendering& rendering);
    // The kept pixels for the key, or none.
    std::optional<Rendering> kept(const RenderKey& key);
    // The most recent whole page kept of this page, at any scale or generation, to show while the right one comes.
    std::optional<Rendering> standIn(int index);
    // The job for the rendering, queued unless it is already; `started` tells whether it is new.
    std::shared_ptr<RenderJob> enqueue(const Rendering& rendering, bool& started);
    // Has the annotations drawn from now on; the old rendering shows until the new one is ready.
    void scheduleRefresh(AnnotationSnapshot annotations, std::function<void()> whenDone);
    // Waits until no rewrite of the file is waiting for the worker (or the deadline).
    void awaitRefresh(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // The worker, for threads other than the one that opens the document.
    std::shared_ptr<detail::Worker> currentWorker() {
        std::lock_guard lock(mutex);
        return workerProcess;
    }
    // Ends the worker; see Document::releaseWorker.
    void releaseWorker();

private:
    // The worker, started again and given the file when it was released; none when that fails.
    std::shared_ptr<detail::Worker> activeWorker();
    void startRunning();
    void run();
    bool openRewritten(const AnnotationSnapshot& annotations);
    void runRefresh(const AnnotationSnapshot& annotations);
    void workerDidFail();
};

namespace detail {

// Opens `bytes` in a worker with the password: the worker's answer, none without a worker.
std::optional<worker::Message> openInWorker(const std::shared_ptr<Worker>& process, const std::string& password,
                                            const fnd::Data& bytes);

// Marks work of other threads that goes through the PDF libraries. The process's exit waits for such work to end
// (ending the documents' workers, so that none waits on one): the libraries' own state is torn down after that.
// Work that would start once the exit has begun does not start.
class LibraryUse {
public:
    LibraryUse();
    ~LibraryUse();
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;
    // False once the process is exiting: the work must not start.
    explicit operator bool() const { return entered_; }

private:
    bool entered_ = false;
};

} // namespace detail

} // namespace pdf
