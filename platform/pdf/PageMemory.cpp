#include "pdf/PageMemory.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pdf::detail {

namespace {

// Memory of this size, not sealed yet; -1 when the system gives none.
int unsealed(std::size_t size) {
    int descriptor = ::memfd_create("page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor >= 0 && ::ftruncate(descriptor, off_t(size)) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Cut to the size and sealed at it, so that no worker can shrink it under the app's mapping; else closed.
std::unique_ptr<PageMemory> sealedAt(int descriptor, std::size_t size, bool cut) {
    if ((cut && ::ftruncate(descriptor, off_t(size)) != 0) ||
        ::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<PageMemory>(descriptor, size);
}

// Memory made ahead, by one thread that lives as long as the app and runs only on a core nothing else wants (such as a
// core left idle while the main thread waits for a page). It holds memory of the size asked for last, at most two pages
// and 16 MiB: a screen shows a page or two at once.
class Reserve {
public:
    static constexpr std::size_t smallest = std::size_t(512) << 10;
    static constexpr std::size_t held = std::size_t(16) << 20;

    static Reserve& shared() {
        static Reserve* reserve = new Reserve(); // its thread runs until the process ends
        return *reserve;
    }

    // Held memory of at least the size and less than twice it, or -1.
    int take(std::size_t size) {
        std::lock_guard lock(mutex_);
        auto found =
            std::find_if(memory_.begin(), memory_.end(), [&](const auto& made) { return fits(made.size, size); });
        if (found == memory_.end()) {
            return -1;
        }
        int descriptor = found->descriptor;
        memory_.erase(found);
        return descriptor;
    }

    void want(std::size_t size) {
        if (size < smallest || size > held) {
            return;
        }
        std::lock_guard lock(mutex_);
        if (size == size_) {
            wake_.notify_one();
            return;
        }
        size_ = size;
        // Memory of the size asked for before that serves none of this size goes: it would hold a place.
        std::erase_if(memory_, [&](const auto& made) {
            bool stale = !fits(made.size, size);
            if (stale) {
                ::close(made.descriptor);
            }
            return stale;
        });
        if (!started_) {
            started_ = true;
            std::thread([this] { run(); }).detach();
        }
        wake_.notify_one();
    }

    std::size_t count(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        filled_.wait_for(lock, wait, [this] { return size_ == 0 || memory_.size() >= target(); });
        return memory_.size();
    }

private:
    struct Made {
        int descriptor;
        std::size_t size;
    };

    static bool fits(std::size_t made, std::size_t size) { return made >= size && made / 2 < size; }

    // In short steps, each followed by a yield: the scheduler may pick even an idle thread over one that has had more
    // than its share lately, and once picked it keeps the core for a slice of milliseconds unless it gives it up.
    static bool allocate(int descriptor, std::size_t size) {
        constexpr std::size_t step = std::size_t(128) << 10;
        for (std::size_t at = 0; at < size; at += step) {
            if (::fallocate(descriptor, 0, off_t(at), off_t(std::min(step, size - at))) != 0) {
                return false;
            }
            ::sched_yield();
        }
        return true;
    }

    // Called with the mutex held.
    std::size_t target() const { return size_ == 0 ? 0 : std::clamp<std::size_t>(held / size_, 1, 2); }

    void run() {
        // Idle rather than of the lowest priority: the scheduler lets a thread of the lowest priority run on for
        // milliseconds before a woken thread of normal priority, such as the worker, takes its core.
        sched_param none{};
        ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &none);
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return memory_.size() < target(); });
            auto size = size_;
            lock.unlock();
            int descriptor = unsealed(size);
            bool allocated = descriptor >= 0 && allocate(descriptor, size);
            lock.lock();
            // Made for a size no longer asked for: it would hold a place that memory of this size needs.
            if (allocated && size != size_) {
                ::close(descriptor);
            } else if (allocated) {
                memory_.push_back({descriptor, size});
            } else {
                if (descriptor >= 0) {
                    ::close(descriptor);
                }
                // The system gives none now: nothing more is made until a page asks again.
                size_ = 0;
            }
            filled_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable filled_;
    std::deque<Made> memory_;
    // What is made next; 0 while nothing is.
    std::size_t size_ = 0;
    bool started_ = false;
};

} // namespace

std::unique_ptr<PageMemory> PageMemory::create(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    int descriptor = unsealed(size);
    return descriptor < 0 ? nullptr : sealedAt(descriptor, size, false);
}

std::unique_ptr<PageMemory> PageMemory::take(std::size_t size) {
    int descriptor = size == 0 ? -1 : Reserve::shared().take(size);
    if (auto taken = descriptor < 0 ? nullptr : sealedAt(descriptor, size, true)) {
        return taken;
    }
    return create(size);
}

void PageMemory::reserve(std::size_t size) {
    Reserve::shared().want(size);
}

std::size_t PageMemory::reserved(std::chrono::milliseconds wait) {
    return Reserve::shared().count(wait);
}

PageMemory::~PageMemory() {
    if (mapped_ != nullptr) {
        ::munmap(mapped_, size_);
    }
    ::close(descriptor_);
}

namespace {

struct Mapping {
    void* address;
    std::size_t size;
};

const cairo_user_data_key_t mappingKey{};

// The memory whole and read-only, or null when the worker left it another size than the one asked for.
void* mapWhole(int descriptor, std::size_t size) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_size < 0 || std::size_t(status.st_size) != size) {
        return nullptr;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

void unmap(void* data) {
    auto* mapping = static_cast<Mapping*>(data);
    ::munmap(mapping->address, mapping->size);
    delete mapping;
}

} // namespace

cairo_surface_t* PageMemory::takeSurface(int width, int height, int stride) {
    if (mapped_ != nullptr || width <= 0 || height <= 0 || std::size_t(stride) * std::size_t(height) != size_ ||
        ::fcntl(descriptor_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        return nullptr;
    }
    void* mapped = mapWhole(descriptor_, size_);
    if (mapped == nullptr) {
        return nullptr;
    }
    // Only ever a source: nothing draws into a page's pixels once they are drawn.
    auto* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mapped), CAIRO_FORMAT_ARGB32, width,
                                                        height, stride);
    auto* mapping = new Mapping{mapped, size_};
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &mappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmap(mapping);
        return nullptr;
    }
    return surface;
}

const unsigned char* PageMemory::pixels() {
    if (mapped_ == nullptr) {
        mapped_ = mapWhole(descriptor_, size_);
    }
    return static_cast<const unsigned char*>(mapped_);
}

} // namespace pdf::detail
