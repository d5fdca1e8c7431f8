#pragma once

// What stands behind a document; included by this area's sources only.

#include "foundation/Data.h"
#include "pdf/Page.h"
#include "pdf/Worker.h"

#include <cairo.h>
#include <qpdf/QPDF.hh>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

// A page on its way from the worker; whoever waits for it past the short deadline is told when it is ready.
struct PendingRender {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    SurfacePtr pixels;
    std::vector<std::function<void()>> whenReady;
};

// Every outside read of the file (parsing, the content scan, drawing, text, search) is the worker's; this process
// reads the file's structure with qpdf only once the worker has accepted it. `mutex` guards `structure`.
struct DocumentState {
    std::recursive_mutex mutex;
    fnd::Data original;
    std::string password;
    bool encrypted = false;
    bool locked = false;
    int pageCount = 0;
    std::unique_ptr<QPDF> structure;
    // The document's own worker; a worker that failed fails the document for good.
    std::shared_ptr<detail::Worker> workerProcess;
    bool renderingStale = false;
    // Counts the renderings the worker was given, so that pages drawn from an older one are not shown.
    unsigned generation = 0;

    // Pages drawn lately, the most recent first, and those on their way; guarded by `renderMutex`.
    std::mutex renderMutex;
    std::list<std::pair<RenderKey, SurfacePtr>> rendered;
    std::vector<std::pair<RenderKey, std::shared_ptr<PendingRender>>> pending;

    // Has the worker read the file with the password; false when it does not open the document, the worker refuses
    // it or fails over it.
    bool open(const std::string& password);
    // Has the worker draw these bytes from now on.
    bool render(const fnd::Data& bytes);
    // Opens `bytes` with the document's password for writing; none (and whether a password is what it lacks) when
    // qpdf cannot read them.
    std::unique_ptr<QPDF> reader(const fnd::Data& bytes, bool* needsPassword = nullptr) const;
    // The worker's pixels for the key; none when it fails.
    SurfacePtr draw(const RenderKey& key);
    // Pages drawn before no longer show the document.
    void forgetRenderings();
    // The worker, for threads other than the one that opens the document.
    std::shared_ptr<detail::Worker> currentWorker() {
        std::lock_guard lock(mutex);
        return workerProcess;
    }
};

// A page's box in page space (missing boxes fall back as DisplayBox says) and its rotation, read with qpdf.
ui::Rect pageBox(QPDF& pdf, int index, DisplayBox box);
int pageRotation(QPDF& pdf, int index);

} // namespace pdf
