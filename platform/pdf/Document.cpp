/*
 * Opens a PDF file in a worker process, which checks and draws it, while this process keeps the
 * original bytes, the page geometry and the finished pictures. A drawing request joins a queue,
 * one background loop per document sends it to the worker, and the pixels come back through shared
 * memory to be kept and handed to whoever waits. Edited annotations are written into a copy of the
 * file with qpdf, and the worker is made to open that copy before it draws on. `mutex` covers the
 * password and the choice of worker, `renderMutex` the queue, the kept pictures and the generation
 * that tells old pictures from new. Text searches run page by page in the background and report on
 * the main queue. Work that touches qpdf is counted, so that the process's exit can wait for it.
 */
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace pdf {

namespace {

constexpr long fileWriteUnknownError = 512;

// The worker's open request: the password, then the file.
std::string openPayload(const std::string& password, const unsigned char* bytes, std::size_t size) {
    // The file goes last, behind its size. Reserving first means that appending it moves the
    // buffer at most once, however large the file is.
    auto out = worker::Writer().bytes(password).u32(std::uint32_t(size)).take();
    out.reserve(out.size() + size);
    out.append(reinterpret_cast<const char*>(bytes), size);
    return out;
}

// Counts attempts to open, not documents: a first opening, a restarted worker and a refresh each
// add to it, whether or not the worker accepts the file.
std::atomic<unsigned> openedDocuments{0};

// --- Work of other threads against the exit

struct LibraryUses {
    // Guards the fields below. It must not be held while the last reference to a DocumentState
    // goes: that destructor makes a LibraryUse, which takes this mutex too.
    std::mutex mutex;
    std::condition_variable idle;
    // How many LibraryUse objects have entered and not yet ended.
    int running = 0;
    bool exiting = false;
    // Every document alive, so that the exit can end their workers.
    std::vector<std::weak_ptr<DocumentState>> documents;
};

LibraryUses& libraryUses() {
    // Never destroyed: threads of the pool may still ask during the exit.
    static auto* uses = new LibraryUses();
    return *uses;
}

// The document's workers end, so that no request waits for its deadline; then the work that is still running ends
// before the libraries' own state goes. Work past the bound is left alone: the process ends under it.
void endLibraryUses() {
    auto& uses = libraryUses();
    std::vector<std::weak_ptr<DocumentState>> documents;
    {
        std::lock_guard lock(uses.mutex);
        uses.exiting = true;
        // Taken out under the lock but walked after it: a state locked from the list may turn out
        // to be its last owner's, and its destructor needs this mutex.
        documents.swap(uses.documents);
    }
    for (const auto& weak : documents) {
        if (auto state = weak.lock()) {
            // The id must be positive: kill with 0 would signal this process's own group, and with
            // -1 every process it may signal.
            if (auto process = state->workerProcess; process && process->process() > 0) {
                ::kill(process->process(), SIGKILL);
            }
        }
    }
    std::unique_lock lock(uses.mutex);
    // The wait gives the mutex up while it sleeps, which lets ~LibraryUse count down to 0 and
    // notify.
    uses.idle.wait_for(lock, std::chrono::seconds(5), [&] { return uses.running == 0; });
}

// Registered once qpdf has made its own statics, which the exit destroys in the reverse order: this runs first.
void watchExit() {
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            static const char tiny[] = "%PDF-1.3\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                       "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                                       "trailer << /Root 1 0 R >>\n%%EOF\n";
            // Both sides of qpdf are exercised, reading and writing, so that statics made on first
            // use by either exist before the handler is registered below.
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            // The size leaves out the literal's closing null byte.
            pdf.processMemoryFile("warm-up", tiny, sizeof tiny - 1);
            pdf.getAllPages();
            QPDFWriter writer(pdf);
            writer.setOutputMemory();
            writer.write();
        } catch (const std::exception&) {
        }
        // Registered even if the warm-up threw: the exit must wait for running work in either
        // case.
        std::atexit(endLibraryUses);
    });
}

void track(const std::shared_ptr<DocumentState>& state) {
    auto& uses = libraryUses();
    std::lock_guard lock(uses.mutex);
    // Entries of ended documents are cleared at each addition, so the list doesn't grow with every
    // file opened. An expired entry also holds memory, since make_shared puts the state and its
    // counts in one block.
    std::erase_if(uses.documents, [](const auto& weak) { return weak.expired(); });
    uses.documents.push_back(state);
}

} // namespace

namespace detail {

// Enters unless the exit has begun. Whoever makes one must test it before using qpdf: an object
// that did not enter does not hold the exit back.
LibraryUse::LibraryUse() {
    watchExit();
    auto& uses = libraryUses();
    std::lock_guard lock(uses.mutex);
    if (!uses.exiting) {
        ++uses.running;
        entered_ = true;
    }
}

// Counts down only what the constructor counted up; an object refused during the exit must leave
// `running` as it is, or the wait could end too early.
LibraryUse::~LibraryUse() {
    if (!entered_) {
        return;
    }
    auto& uses = libraryUses();
    std::lock_guard lock(uses.mutex);
    if (--uses.running == 0) {
        uses.idle.notify_all();
    }
}

unsigned openedDocumentCount() {
    return openedDocuments.load();
}

namespace {

// Documents let go meanwhile end here, outside the lock that their end takes.
std::vector<std::shared_ptr<DocumentState>> documentsAlive() {
    std::vector<std::shared_ptr<DocumentState>> alive;
    auto& uses = libraryUses();
    std::lock_guard lock(uses.mutex);
    for (const auto& weak : uses.documents) {
        if (auto state = weak.lock()) {
            // Moved into the result rather than let go here: dropping a last reference inside this
            // loop would run ~DocumentState, which takes the mutex already held.
            alive.push_back(std::move(state));
        }
    }
    return alive;
}

} // namespace

std::vector<int> documentWorkerProcesses() {
    std::vector<int> out;
    for (const auto& state : documentsAlive()) {
        if (auto process = state->currentWorker(); process && process->process() > 0) {
            out.push_back(int(process->process()));
        }
    }
    return out;
}

// A document counts as pending while its loop runs, a refresh waits or is under way, or jobs are
// queued. The documents are looked at one after another, so the answer is not a picture of a
// single moment.
bool isRenderingPending() {
    auto alive = documentsAlive();
    return std::ranges::any_of(alive, [](const auto& state) {
        std::lock_guard lock(state->renderMutex);
        return state->running || state->refresh || state->refreshing || !state->queue.empty();
    });
}

std::optional<worker::Message> openInWorker(const std::shared_ptr<Worker>& process, const std::string& password,
                                            const fnd::Data& bytes) {
    if (!process) {
        return std::nullopt;
    }
    ++openedDocuments;
    return process->request(worker::Request::open, openPayload(password, bytes.data(), bytes.size()));
}

} // namespace detail

// --- State

DocumentState::DocumentState() = default;

// A document let go on another thread while the process exits must not tear down qpdf objects after qpdf's own
// statics have gone: past the exit its structure is left to the process's end.
DocumentState::~DocumentState() {
    detail::LibraryUse use;
    if (use) {
        // Reset here rather than left to the member's own destruction, which comes after `use` has
        // ended and no longer holds the exit back.
        structure.reset();
    } else {
        (void)structure.release();
    }
}

// Fills the state from the worker's answer. The fields are assigned after the whole answer has
// been read, so a refused password or a broken answer leaves the earlier password and geometry in
// place.
bool DocumentState::open(const std::string& candidate) {
    // A worker that refused a password is still usable and is asked again; a new one is started if
    // there is none or it has failed.
    if (!workerProcess || workerProcess->failed()) {
        workerProcess = detail::Worker::start();
    }
    auto answer = detail::openInWorker(workerProcess, candidate, *original);
    auto status = answer ? worker::Status(answer->kind) : worker::Status::failed;
    if (status != worker::Status::ok) {
        // Separates the two refusals: a missing password leaves the document locked, which
        // Document::create accepts, while another failure leaves it unlocked and create gives up.
        locked = status == worker::Status::needsPassword;
        return false;
    }
    worker::Reader in(answer->payload);
    int pages = in.i32();
    bool isEncrypted = in.u32() != 0;
    bool changes = in.u32() != 0;
    std::vector<PageGeometry> pageGeometry;
    // Each page's answer is 164 bytes: a count the answer cannot hold is a worker gone wrong.
    if (in.ok() && pages >= 0 && std::size_t(pages) <= answer->payload.size() / 164) {
        // The bound stands before the resize, so a wild count allocates nothing. The 164 bytes are
        // five boxes of four 8-byte numbers, 160, and a 4-byte rotation. An answer of 340 bytes
        // gives 340 / 164 = 2 pages at most, which is what follows its 12 leading bytes.
        pageGeometry.resize(std::size_t(pages));
        for (auto& page : pageGeometry) {
            for (auto& box : page.boxes) {
                // Read into named variables because declarations run from left to right; as
                // arguments of one call the four reads could happen in another order and mix up
                // the numbers.
                double x = in.f64(), y = in.f64(), width = in.f64(), height = in.f64();
                box = ui::Rect(x, y, width, height);
            }
            page.rotation = in.i32();
        }
    }
    // Catches a negative count, a count above the bound, for which the vector stayed empty, and an
    // answer that ended too soon. A count of zero passes, with empty geometry.
    if (!in.ok() || pages < 0 || pageGeometry.size() != std::size_t(pages)) {
        locked = false;
        return false;
    }
    password = candidate;
    locked = false;
    encrypted = isEncrypted;
    allowsChanges = changes;
    pageCount = pages;
    geometry = std::move(pageGeometry);
    // The parsed structure belongs to the earlier opening; readStructure parses again when next
    // asked, now with the password just accepted.
    structure.reset();
    structureUnreadable = false;
    renderingStale = false;
    // Taken while unlock already holds `mutex`, so code that holds `renderMutex` must not go on to
    // take `mutex`: the two could then wait for each other.
    std::lock_guard lock(renderMutex);
    // Marks earlier pictures as old: keep refuses one that finishes late, and run drops the jobs
    // queued for it.
    ++generation;
    return true;
}

// Parses the original on first need and remembers a failure too, so a file qpdf cannot read is not
// parsed again at each call. The state owns the result, and a later successful open ends it, so
// the pointer must not be held across one.
QPDF* DocumentState::readStructure() {
    // Only a file the worker has accepted, within its limits, with the same library.
    if (!structure && !structureUnreadable && !locked && !geometry.empty()) {
        structure = reader(*original);
        structureUnreadable = !structure;
    }
    return structure.get();
}

ui::Rect DocumentState::pageBox(int index, DisplayBox box) const {
    if (index < 0 || std::size_t(index) >= geometry.size()) {
        return {};
    }
    // The box's enumerator is the index itself, so the values of DisplayBox have to follow the
    // order in which the worker sends the boxes to open.
    return geometry[std::size_t(index)].boxes[std::size_t(box)];
}

int DocumentState::pageRotation(int index) const {
    return index >= 0 && std::size_t(index) < geometry.size() ? geometry[std::size_t(index)].rotation : 0;
}

// Makes a new QPDF that the caller owns, or null if the file cannot be read. `needsPassword` is
// written only when qpdf reports an error of its own, so the caller must set it beforehand.
std::unique_ptr<QPDF> DocumentState::reader(const fnd::Data& bytes, bool* needsPassword) const {
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        // qpdf reads from this memory for as long as the object lives, without copying it: `bytes`
        // must outlast the result.
        pdf->processMemoryFile("document", reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                               password.empty() ? nullptr : password.c_str());
        // Walks the page tree now, so that a broken one throws here and gives null instead of
        // surfacing later in a caller.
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

namespace {

// The file with the annotations written, through qpdf's buffer; `use` takes the bytes while they exist.
bool writeWith(const DocumentState& state, const AnnotationSnapshot& annotations,
               const std::function<void(const unsigned char*, std::size_t)>& use) {
    // A fresh parse, not the shared `structure`: the annotations are written into the objects
    // themselves, and readStructure must go on showing the original. True as a result means that
    // the bytes were handed to `use`, not that the worker accepted them.
    auto pdf = state.reader(*state.original);
    if (!pdf) {
        return false;
    }
    try {
        for (const auto& [index, list] : annotations) {
            writeAnnotations(*pdf, index, list);
        }
        QPDFWriter writer(*pdf);
        writer.setOutputMemory();
        // The original encryption, with the keys the password opened.
        writer.setPreserveEncryption(true);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        // The parsed document goes before `use` runs, because `use` may be a whole request to the
        // worker. The buffer holds the written bytes by itself.
        pdf.reset();
        use(buffer->getBuffer(), buffer->getSize());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Copies the bytes, since qpdf's buffer ends with writeWith. Empty if the file could not be read
// or written.
std::optional<fnd::Data> DocumentState::rewritten(const AnnotationSnapshot& annotations) const {
    std::optional<fnd::Data> out;
    writeWith(*this, annotations,
              [&](const unsigned char* bytes, std::size_t size) { out.emplace(bytes, bytes + size); });
    return out;
}

// Another thread may ask meanwhile: it waits here rather than start a second worker. A release while the new worker
// opens the file leaves it to this request alone.
std::shared_ptr<detail::Worker> DocumentState::activeWorker() {
    {
        // The usual case needs `mutex` alone. It is let go before a process is started, so that
        // others who need the state don't wait through the start and the opening.
        std::lock_guard lock(mutex);
        if (!workerReleased) {
            return workerProcess;
        }
    }
    std::lock_guard revival(revivalMutex);
    std::string candidate;
    unsigned release = 0;
    {
        // Looked at again: the thread that held `revivalMutex` before may have put a new worker in
        // place during the wait.
        std::lock_guard lock(mutex);
        if (!workerReleased) {
            return workerProcess;
        }
        candidate = password;
        release = releases;
    }
    if (failed) {
        return nullptr;
    }
    AnnotationSnapshot annotations;
    {
        std::lock_guard lock(renderMutex);
        // `shown` holds the annotations of the last refresh the worker accepted, not the newest
        // edits. The new worker therefore draws what the current generation stands for, and its
        // pages match those already kept.
        annotations = shown;
    }
    auto process = detail::Worker::start();
    // Stays false if no process started, if writing the annotations failed before `openWith` ran,
    // or if the worker refused the file. Each of these fails the document.
    bool opened = false;
    auto openWith = [&](const unsigned char* bytes, std::size_t size) {
        ++openedDocuments;
        auto answer =
            process ? process->request(worker::Request::open, openPayload(candidate, bytes, size)) : std::nullopt;
        opened = answer && worker::Status(answer->kind) == worker::Status::ok;
    };
    if (annotations.empty()) {
        openWith(original->data(), original->size());
    } else {
        writeWith(*this, annotations, openWith);
    }
    if (!opened) {
        workerDidFail();
        return nullptr;
    }
    std::lock_guard lock(mutex);
    if (releases == release) {
        workerProcess = process;
        workerReleased = false;
    }
    return process;
}

// Sends one request, restarting a released worker first if need be. Empty means no answer at all;
// a refusal is an answer with its own status, and the caller has to check it.
std::optional<worker::Message> DocumentState::ask(worker::Request kind, const std::string& payload, int descriptor) {
    auto process = activeWorker();
    if (!process) {
        return std::nullopt;
    }
    auto answer = process->request(kind, payload, descriptor);
    // A missing answer alone doesn't fail the document, only one from a process that has itself
    // failed.
    if (!answer && process->failed()) {
        workerDidFail();
    }
    return answer;
}

void DocumentState::workerDidFail() {
    // The exchange lets one caller through, so `didFail` is sent once even if several threads
    // notice the failure together.
    if (failed.exchange(true)) {
        return;
    }
    // Waiting views are told, so that they stop showing the pages as loading.
    std::vector<std::shared_ptr<RenderJob>> waiting;
    {
        std::lock_guard lock(renderMutex);
        // The job being drawn is not in the queue: run finishes that one itself, with no pixels.
        waiting.swap(queue);
    }
    for (auto& job : waiting) {
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(job->mutex);
            job->done = true;
            // Taken out under the job's mutex and passed on after it, so that a callback which
            // looks at the job again does not meet a held lock.
            calls = std::move(job->whenReady);
        }
        job->ready.notify_all();
        for (auto& call : calls) {
            if (call) {
                dispatch::Queue::main().async(std::move(call));
            }
        }
    }
    // A weak reference, so that the notice does not keep a closed document alive until the main
    // queue gets to it.
    dispatch::Queue::main().async([weak = weak_from_this()] {
        auto state = weak.lock();
        if (state && state->didFail) {
            state->didFail();
        }
    });
}

namespace {

// A picture 100 pixels wide and 50 high has a stride of 400 bytes, so 20 000 bytes in all.
std::size_t pixelBytes(const RenderKey& key) {
    return std::size_t(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, key.width)) * std::size_t(key.height);
}

} // namespace

// The worker draws into shared memory reached through the descriptor, and its answer carries the
// status. The surface is taken from that memory where possible; otherwise the pixels are copied
// into an ordinary image. Null if memory, worker or surface fails.
SurfacePtr DocumentState::draw(const RenderKey& key) {
    auto stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, key.width);
    auto size = pixelBytes(key);
    auto shared = detail::PageMemory::take(size);
    if (!shared) {
        return nullptr;
    }
    SurfacePtr out;
    ++renderCount;
    detail::noteDrawnPage(size);
    auto answer = ask(worker::Request::render, key.request, shared->descriptor());
    bool drawn = answer && worker::Status(answer->kind) == worker::Status::ok;
    if (auto* surface = drawn ? shared->takeSurface(key.width, key.height, stride) : nullptr) {
        return SurfacePtr(surface, SurfaceRelease());
    }
    const unsigned char* pixels = drawn ? shared->pixels() : nullptr;
    if (pixels != nullptr) {
        out = SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height), SurfaceRelease());
        // The copy moves the whole picture in one block, which fits only if both sides have the
        // same stride.
        if (cairo_surface_status(out.get()) == CAIRO_STATUS_SUCCESS &&
            cairo_image_surface_get_stride(out.get()) == stride) {
            // Cairo asks for a flush before its pixels are touched directly and for a dirty mark
            // afterwards, or it may go on using what it had cached.
            cairo_surface_flush(out.get());
            std::memcpy(cairo_image_surface_get_data(out.get()), pixels, size);
            cairo_surface_mark_dirty(out.get());
        } else {
            out.reset();
        }
    }
    return out;
}

namespace {

// Keeps the pages drawn last, up to this many bytes of pixels: a view draws the same pages and thumbnails again as
// it scrolls or redraws.
constexpr std::size_t keptBytes = std::size_t(64) << 20;

std::size_t bytes(const RenderKey& key) {
    return std::size_t(key.width) * std::size_t(key.height) * 4;
}

} // namespace

// Puts the picture at the front of a list ordered by last use. One without pixels, or of a
// generation replaced while it was being drawn, is not kept.
void DocumentState::keep(const Rendering& rendering) {
    std::lock_guard lock(renderMutex);
    if (!rendering.pixels || rendering.key.generation != generation) {
        return;
    }
    // At most one entry per key: a duplicate would be counted twice against the limit.
    std::erase_if(rendered, [&](const Rendering& old) { return old.key == rendering.key; });
    rendered.push_front(rendering);
    std::size_t total = 0;
    for (auto it = rendered.begin(); it != rendered.end(); ++it) {
        total += bytes(it->key);
        // Drops this entry and the older ones behind it. Pictures of 1000 by 1400 pixels take 5
        // 600 000 bytes: eleven make 61 600 000 and stay, the twelfth reaches 67 200 000, above 67
        // 108 864, and goes. The newest stays even if it alone is over the limit.
        if (total > keptBytes && it != rendered.begin()) {
            rendered.erase(it, rendered.end());
            break;
        }
    }
}

std::optional<Rendering> DocumentState::kept(const RenderKey& key) {
    std::lock_guard lock(renderMutex);
    for (auto it = rendered.begin(); it != rendered.end(); ++it) {
        if (it->key == key) {
            // Moves the entry to the front, so that pictures in use are the last to be dropped.
            // Splicing leaves the iterator valid for the return.
            rendered.splice(rendered.begin(), rendered, it);
            return *it;
        }
    }
    return std::nullopt;
}

// Matches the page alone, not the size or the generation, so the picture may have another scale or
// show earlier annotations. The first match is the one used last.
std::optional<Rendering> DocumentState::standIn(int index) {
    std::lock_guard lock(renderMutex);
    for (const auto& rendering : rendered) {
        if (rendering.wholePage && rendering.key.index == index) {
            return rendering;
        }
    }
    return std::nullopt;
}

// Returns the job already under way or queued for the same key, or adds a new one; `started` is
// true only for a new one. Several views asking for one picture thus share one drawing.
std::shared_ptr<RenderJob> DocumentState::enqueue(const Rendering& rendering, bool& started) {
    std::lock_guard lock(renderMutex);
    started = false;
    if (current && current->rendering.key == rendering.key) {
        return current;
    }
    for (auto& job : queue) {
        if (job->rendering.key == rendering.key) {
            // Asking again moves the job to the current pass, which saves it from being dropped,
            // and the new number gives it its place in this pass's order.
            job->pass = pass;
            job->asked = ++asks;
            return job;
        }
    }
    auto job = std::make_shared<RenderJob>();
    job->rendering = rendering;
    job->pass = pass;
    job->asked = ++asks;
    queue.push_back(job);
    started = true;
    startRunning();
    return job;
}

void DocumentState::scheduleRefresh(AnnotationSnapshot annotations, std::function<void()> whenDone) {
    std::lock_guard lock(renderMutex);
    // Replaces a refresh still waiting, so quick edits cost one rewrite, of the newest. The
    // callbacks pile up instead, and those of the replaced refresh are called after the newer one.
    refresh = std::move(annotations);
    if (whenDone) {
        whenRefreshed.push_back(std::move(whenDone));
    }
    startRunning();
}

// Returns when no refresh is waiting or under way, when the document has failed, or at the
// deadline. It doesn't say which, so a caller who cares has to look again.
void DocumentState::awaitRefresh(std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock lock(renderMutex);
    auto over = [&] { return (!refresh && !refreshing) || failed.load(); };
    if (deadline) {
        refreshed.wait_until(lock, *deadline, over);
    } else {
        refreshed.wait(lock, over);
    }
}

// Called with `renderMutex` held.
void DocumentState::startRunning() {
    // One loop per document. The flag is set here and cleared in run under the same lock that
    // guards the queue, so a new job is either seen by the running loop or starts another.
    if (running) {
        return;
    }
    running = true;
    dispatch::Queue::global(dispatch::QoS::userInitiated).async([weak = weak_from_this()] {
        // Declared before `state`, so it ends after it: if this is the last reference, the
        // document's destruction still counts as a use of the libraries.
        detail::LibraryUse use;
        auto state = weak.lock();
        if (!state) {
            return;
        }
        if (!use) {
            std::lock_guard lock(state->renderMutex);
            state->running = false;
            return;
        }
        state->run();
    });
}

namespace {

// Tells the job's waiters it is over, with or without pixels.
void finish(const std::shared_ptr<RenderJob>& job, SurfacePtr pixels, bool dropped) {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard lock(job->mutex);
        // A dropped job is not done: waiters must look at both flags, and can ask again for a
        // dropped one. A job that is done may still have no pixels, if drawing failed.
        job->done = !dropped;
        job->dropped = dropped;
        job->rendering.pixels = std::move(pixels);
        calls = std::move(job->whenReady);
    }
    job->ready.notify_all();
    for (auto& call : calls) {
        if (call) {
            dispatch::Queue::main().async(std::move(call));
        }
    }
}

} // namespace

// The refresh first, then the jobs of the most recent pass; jobs no view asked for in its last two passes are
// dropped, and so are those of a rendering the refresh replaced.
void DocumentState::run() {
    std::size_t largest = 0;
    // Each round chooses its work under the lock and does it outside, so that views can queue,
    // look up and wait while the worker is busy.
    while (true) {
        std::optional<AnnotationSnapshot> rewrite;
        std::shared_ptr<RenderJob> next;
        std::vector<std::shared_ptr<RenderJob>> obsolete;
        {
            std::lock_guard lock(renderMutex);
            current.reset();
            if (refresh && !failed) {
                rewrite = std::move(refresh);
                // Moving out of an optional leaves it holding a value. Without this reset the loop
                // would find a refresh waiting forever.
                refresh.reset();
                // Set under the lock that clears `refresh`, so awaitRefresh cannot see a moment
                // with neither and return early.
                refreshing = true;
            } else {
                std::erase_if(queue, [&](const auto& job) {
                    // With the current pass at 7, a job last asked for in pass 6 stays (7 - 6 = 1)
                    // and one from pass 5 goes (7 - 5 = 2).
                    bool old = pass - job->pass >= 2 || job->rendering.key.generation != generation;
                    if (old) {
                        obsolete.push_back(job);
                    }
                    return old;
                });
                // The most recent pass first; within it, in the order the pass asked, which is the order its
                // view draws and waits in.
                auto before = [](const auto& job, const auto& other) {
                    // An empty `other` loses to the first job looked at. Of jobs with pass 6 and
                    // number 10, pass 7 and 12, pass 7 and 11, the last is chosen: the higher pass
                    // first, then the lower number.
                    return !other || job->pass > other->pass || (job->pass == other->pass && job->asked < other->asked);
                };
                for (const auto& job : queue) {
                    if (before(job, next)) {
                        next = job;
                    }
                }
                if (next) {
                    std::erase(queue, next);
                    // Leaves the queue and becomes `current` under one lock, so enqueue finds the
                    // job in one place or the other and doesn't queue a second drawing.
                    current = next;
                } else {
                    running = false;
                }
            }
        }
        for (const auto& job : obsolete) {
            finish(job, nullptr, true);
        }
        if (rewrite) {
            runRefresh(*rewrite);
            std::vector<std::function<void()>> calls;
            {
                std::lock_guard lock(renderMutex);
                refreshing = false;
                // Those waiting for a newer one hear of that one.
                if (!refresh) {
                    calls = std::move(whenRefreshed);
                }
            }
            refreshed.notify_all();
            for (auto& call : calls) {
                dispatch::Queue::main().async(std::move(call));
            }
            // Back to the top rather than on to a job: a newer refresh may have come in, and the
            // queued jobs have to be compared with the new generation.
            continue;
        }
        // `running` is already false by now, so another loop may start alongside what follows;
        // nothing here may touch the queue.
        if (!next) {
            // Memory for the next pages, and the next document's worker, are readied while nothing waits for one.
            detail::PageMemory::reserve(largest);
            detail::Worker::readySpare();
            return;
        }
        largest = std::max(largest, pixelBytes(next->rendering.key));
        // After a failure the jobs still go through without being drawn, so that their waiters
        // hear of the end.
        auto pixels = failed ? nullptr : draw(next->rendering.key);
        auto rendering = next->rendering;
        rendering.pixels = pixels;
        // Kept before the waiters are told, so that a view woken by `finish` already finds the
        // picture.
        keep(rendering);
        finish(next, pixels, false);
    }
}

void DocumentState::releaseWorker() {
    std::shared_ptr<detail::Worker> ended;
    {
        std::lock_guard lock(mutex);
        // A locked document keeps its worker: a restarted one is opened with the password that
        // worked, and there is none yet.
        if (locked || failed || !workerProcess) {
            return;
        }
        ended = std::move(workerProcess);
        workerReleased = true;
        ++releases;
    }
    // A request under way keeps the process until it is answered.
    ended.reset();
    std::vector<std::shared_ptr<RenderJob>> waiting;
    {
        std::lock_guard lock(renderMutex);
        // These jobs end as dropped, not done. Drawing them would start a new worker straight
        // after the release; a view that still wants one asks again.
        waiting.swap(queue);
    }
    for (const auto& job : waiting) {
        finish(job, nullptr, true);
    }
}

bool DocumentState::openRewritten(const AnnotationSnapshot& annotations) {
    std::string candidate;
    {
        std::lock_guard lock(mutex);
        // Copied out, because `ask` takes `mutex` itself on its way to the worker.
        candidate = password;
    }
    std::optional<worker::Message> answer;
    ++openedDocuments;
    // Without changes the original bytes are sent as they are, with no qpdf pass.
    if (annotations.empty()) {
        answer = ask(worker::Request::open, openPayload(candidate, original->data(), original->size()));
    } else if (!writeWith(*this, annotations, [&](const unsigned char* bytes, std::size_t size) {
                   answer = ask(worker::Request::open, openPayload(candidate, bytes, size));
               })) {
        return false;
    }
    return answer && worker::Status(answer->kind) == worker::Status::ok;
}

// A worker that refuses the rewritten file is given back the one it drew before, and keeps drawing it; one that
// fails over either fails the document.
void DocumentState::runRefresh(const AnnotationSnapshot& annotations) {
    if (openRewritten(annotations)) {
        std::lock_guard lock(renderMutex);
        // Raised after the worker has accepted the file, so a refused rewrite leaves the kept
        // pictures and queued jobs valid. `shown` changes with it, as the file to go back to.
        ++generation;
        shown = annotations;
        return;
    }
    // The request may have failed the document already; then there is no worker left to give the
    // old file to.
    if (!failed && !openRewritten(shown)) {
        workerDidFail();
    }
}

// --- Document

std::shared_ptr<Document> Document::create(const fnd::Data& data) {
    return create(std::make_shared<const fnd::Data>(data));
}

// Null if there are no bytes, the exit has begun or the file cannot be opened. A file that needs a
// password does give a document, locked and without pages until unlock succeeds.
std::shared_ptr<Document> Document::create(std::shared_ptr<const fnd::Data> data) {
    detail::LibraryUse use;
    if (!use || !data) {
        return nullptr;
    }
    auto state = std::make_shared<DocumentState>();
    state->original = std::move(data);
    track(state);
    // The empty password opens plain files as well as encrypted ones that ask for none.
    bool opened = state->open("");
    // Again once the worker's own statics exist (they are made by the first opening): this runs before they go.
    static std::once_flag afterWorker;
    // Exit handlers run in reverse order, so this registration runs before the one made in
    // watchExit, and endLibraryUses has to bear being called twice.
    std::call_once(afterWorker, [] { std::atexit(endLibraryUses); });
    if (!opened && !state->locked) {
        return nullptr;
    }
    if (state->locked) {
        // The worker's answer is read only on success, so for a refused password the flag is set
        // here.
        state->encrypted = true;
    }
    auto document = std::make_shared<Document>(std::move(state));
    document->makePages();
    // Weak, because the document owns the state: a strong reference in the state's callback would
    // keep both alive for good.
    document->state_->didFail = [weak = document->weak_from_this()] {
        auto failed = weak.lock();
        if (auto delegate = failed ? failed->delegate() : nullptr) {
            delegate->documentDidFail(*failed);
        }
    };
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
    auto document = create(std::make_shared<const fnd::Data>(std::move(*data)));
    if (document) {
        document->url_ = fileURL;
    }
    return document;
}

// One search, shared by the document and the background work. Its address is also its identity:
// the end of a search clears `find_` only if that still points to the same job.
struct Document::FindJob {
    std::atomic<bool> cancelled{false};
};

Document::Document(std::shared_ptr<DocumentState> state) : state_(std::move(state)) {}

Document::~Document() {
    if (find_) {
        find_->cancelled = true;
    }
}

// Replaces the whole list, so Page objects handed out before no longer belong to the document and
// `index` finds nothing for them.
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
    // The same object is returned from the first request on, which `index` relies on. There is no
    // lock, so pages have to be asked for on one thread; the background search leaves this to the
    // main queue.
    auto& page = pages_[std::size_t(index)];
    if (!page) {
        page = std::make_shared<Page>(weak_from_this(), index);
    }
    return page;
}

std::optional<int> Document::index(const Page& page) const {
    // A negative index becomes a huge unsigned one and fails the bound. The address is compared
    // too, since a page of another document can have the same number.
    auto i = std::size_t(page.index());
    if (i < pages_.size() && pages_[i].get() == &page) {
        return page.index();
    }
    return std::nullopt;
}

ui::Size Document::pageSize(int index, DisplayBox box) const {
    std::lock_guard lock(state_->mutex);
    if (index < 0 || index >= pageCount()) {
        return {};
    }
    auto bounds = state_->pageBox(index, box);
    // Quarter turns swap the sides: 612 by 792 with rotation 90 gives 792 by 612, and so does 270,
    // as 270 % 180 is 90. Rotations of 0 and 180 leave the size as it is.
    return state_->pageRotation(index) % 180 == 0 ? bounds.size : ui::Size{bounds.height(), bounds.width()};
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
            // `open` clears the flag when it fails for another reason than the password, such as a
            // broken answer; the document has to stay locked then too.
            state_->locked = true;
            return false;
        }
    }
    // Called after the lock is released, because makePages takes `mutex` itself.
    makePages();
    if (auto delegate = delegate_.lock()) {
        delegate->documentDidUnlock(*this);
    }
    return true;
}

bool Document::allowsDocumentChanges() const {
    std::lock_guard lock(state_->mutex);
    return !state_->locked && state_->allowsChanges;
}

// Copies the annotations, because the refresh writes them on another thread while the user may go
// on editing. Pages not yet made or not changed are left out; a changed page whose annotations are
// all gone is listed with an empty list.
AnnotationSnapshot Document::annotationSnapshot() const {
    AnnotationSnapshot out;
    for (const auto& page : pages_) {
        if (!page || !page->annotationsChanged()) {
            continue;
        }
        std::vector<std::shared_ptr<Annotation>> copies;
        for (const auto& annotation : page->annotations()) {
            copies.push_back(std::make_shared<Annotation>(*annotation));
        }
        out.emplace_back(page->index(), std::move(copies));
    }
    return out;
}

std::optional<fnd::Data> Document::dataRepresentation() const {
    bool changed =
        std::any_of(pages_.begin(), pages_.end(), [](const auto& page) { return page && page->annotationsChanged(); });
    if (!changed || state_->locked) {
        // Unchanged documents are saved as their original bytes, not as a file qpdf has written
        // anew.
        return *state_->original;
    }
    // Held through the rewriting, which reads the state's password.
    std::lock_guard lock(state_->mutex);
    return state_->rewritten(annotationSnapshot());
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

// Only notes the change; the file is rewritten at the next refreshRendering, however many edits
// came before it.
void Document::annotationsDidChange() {
    std::lock_guard lock(state_->mutex);
    state_->renderingStale = true;
}

// `whenDone` is called after a refresh, either the one started here or one already waiting or
// running. If the document is locked or nothing needs refreshing it is not called, so a caller
// must not depend on it.
void Document::refreshRendering(std::function<void()> whenDone) const {
    bool stale = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->locked) {
            return;
        }
        stale = state_->renderingStale;
        // Read and cleared under one lock, so an edit that comes later sets the flag again and
        // gets a refresh of its own.
        state_->renderingStale = false;
    }
    if (stale) {
        state_->scheduleRefresh(annotationSnapshot(), std::move(whenDone));
        return;
    }
    // A page drawn while an earlier rewrite runs shows the old annotations too: it is drawn again after it.
    std::lock_guard lock(state_->renderMutex);
    if (whenDone && (state_->refresh || state_->refreshing)) {
        state_->whenRefreshed.push_back(std::move(whenDone));
    }
}

int Document::workerProcessIdentifier() const {
    auto process = state_->currentWorker();
    return process ? int(process->process()) : 0;
}

bool Document::hasFailed() const {
    return state_->failed;
}

void Document::releaseWorker() {
    // Comes first, because a search that went on to its next page would start a new worker.
    cancelFindString();
    state_->releaseWorker();
}

// To be called once at the start of a view's drawing: enqueue stamps jobs with this number, and
// run judges by it which ones are no longer wanted.
void Document::beginDrawingPass() {
    std::lock_guard lock(state_->renderMutex);
    ++state_->pass;
}

namespace {

// The worker's find flags, as poppler takes them.
std::uint32_t findFlags(FindOptions options) {
    // The case flag has the opposite sense to the option. No options give 1, caseInsensitive alone
    // 0, diacriticInsensitive alone 9, and both 8.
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

// Empty when nothing matches, and also when the worker refuses or doesn't answer; the caller
// cannot tell these apart.
std::vector<PageMatch> findOnPage(DocumentState& state, int index, const std::string& text, FindOptions options) {
    std::vector<PageMatch> out;
    auto answer =
        state.ask(worker::Request::find, worker::Writer().i32(index).bytes(text).u32(findFlags(options)).take());
    if (!answer || worker::Status(answer->kind) != worker::Status::ok) {
        return out;
    }
    worker::Reader in(answer->payload);
    auto count = in.u32();
    // The reader's state ends the loop as well, so a count larger than the answer holds does not
    // run on. The match that was cut off is left out by the check inside.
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

// Searches on the calling thread and returns when the last page has been answered; matches come in
// page order.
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
    // Set before the work starts, so isFinding is true at once and an earlier search that ends
    // later leaves this one in place.
    find_ = job;
    auto weak = weak_from_this();
    auto main = dispatch::Queue::main();
    // Queued before the background work exists, so the beginning is announced ahead of the matches
    // and the end.
    main.async([weak] {
        auto document = weak.lock();
        if (auto delegate = document ? document->delegate() : nullptr) {
            delegate->documentDidBeginDocumentFind(*document);
        }
    });
    // The worker holds the state, not the document: a document dropped mid-search ends it.
    dispatch::Queue::global(dispatch::QoS::userInitiated)
        .async([weak, job, state = state_, text, options, pages = int(pages_.size()), main]() mutable {
            detail::LibraryUse use;
            // During the exit or with an empty text no page is searched, but the end is still
            // announced below.
            for (int index = 0; index < pages && use && !job->cancelled && !text.empty(); ++index) {
                auto matches = findOnPage(*state, index, text, options);
                if (matches.empty()) {
                    continue;
                }
                main.async([weak, job, index, matches = std::move(matches)] {
                    auto document = weak.lock();
                    for (const auto& match : matches) {
                        // Looked at before each match, since the delegate may cancel the search
                        // while it is being told of the one before.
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
            // Sent after a cancelled search too, so a delegate that heard of the beginning hears
            // of the end while the document lives.
            main.async([weak, job] {
                auto document = weak.lock();
                if (!document) {
                    return;
                }
                // Cleared before the delegate is called, so that it finds the search over and may
                // begin another one from the callback.
                if (document->find_ == job) {
                    document->find_.reset();
                }
                if (auto delegate = document->delegate()) {
                    delegate->documentDidEndDocumentFind(*document);
                }
            });
        });
}

// Sets a flag only. The page being searched is finished first, and isFinding stays true until the
// end has reached the main queue.
void Document::cancelFindString() {
    if (find_) {
        find_->cancelled = true;
    }
}

bool Document::isFinding() const {
    return find_ != nullptr;
}

} // namespace pdf
