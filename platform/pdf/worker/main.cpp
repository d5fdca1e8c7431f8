// The PDF worker: the app starts one per document with its end of a socket as descriptor 3, and reads every PDF
// from outside here until the app closes its end (or ends), so that a file that crashes the readers, or takes all
// memory or time, ends only this process. Its limits are set before it reads a byte. Built without sanitizers, whose
// shadow memory no address-space limit would leave room for.
//
//     brivant_pdf_worker [--parent=<pid>] [--request-processor-ms=<milliseconds>] [--template]
//
// With a parent, the worker ends with it. Each request may take that much processor time (10 s when not given).
// A template serves no document: readied once, it makes each worker the app asks for as a copy of itself, a child of
// the app as it is, which serves the socket end that came with the request. A copy starts in a millisecond where a
// program started anew takes tens of them, and on a phone's few cores that time is taken from the page it opens.

#include "pdf/worker/Engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <malloc.h>
#include <new>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int socketDescriptor = 3;
// Address space: the libraries take about 100 MiB of it; a page or a file that needs more than the rest is hostile.
constexpr rlim_t addressSpace = rlim_t(512) << 20;
// The thread that reads, as large as a program's main thread: deep nesting in a file ends at its guard page.
constexpr std::size_t readerStack = std::size_t(8) << 20;
// The heap a copy readies: what reading a document of a few hundred pages takes.
constexpr std::size_t readiedHeap = std::size_t(4) << 20;

// Every thread allocates from one heap, and what is given back stays with the process: a spare readies that heap
// when the app asks, and a document's reading then writes memory that is already there instead of asking the system
// for each new page of it (a fifth of the processor time of reading 200 pages). A worker lives as long as its
// document.
void keepOneHeap() {
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_TRIM_THRESHOLD, int(2 * readiedHeap));
}

// Made present and given back: the blocks are small enough to come from the heap, not mappings of their own, and the
// system makes their pages present in one call where it can.
void readyHeap() {
    constexpr std::size_t block = std::size_t(64) << 10;
    std::vector<char*> blocks;
    blocks.reserve(readiedHeap / block);
    for (std::size_t made = 0; made < readiedHeap; made += block) {
        auto* memory = static_cast<char*>(std::malloc(block));
        if (memory == nullptr) {
            break;
        }
        blocks.push_back(memory);
    }
    if (!blocks.empty()) {
        auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        auto [low, high] = std::minmax_element(blocks.begin(), blocks.end());
        auto start = (std::uintptr_t(*low) + page - 1) / page * page;
        auto end = (std::uintptr_t(*high) + block) / page * page;
        if (end <= start || ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) != 0) {
            for (char* memory : blocks) {
                std::memset(memory, 0, block);
            }
        }
    }
    for (char* memory : blocks) {
        std::free(memory);
    }
}

void setLimit(int resource, rlim_t value) {
    rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) {
        std::_Exit(2);
    }
}

// The value of `--name=value` among the arguments, when it is a whole number.
std::optional<long long> option(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument(argv[i]);
        if (argument.size() > name.size() + 3 && argument.starts_with("--") && argument.substr(2).starts_with(name) &&
            argument[name.size() + 2] == '=') {
            auto text = argument.substr(name.size() + 3);
            long long value = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) {
                return value;
            }
        }
    }
    return std::nullopt;
}

// Processor time for one request, counted over every thread of the worker and re-armed for each: a long-lived worker
// that draws page after page never runs out, while one hostile page is ended however the app fares. SIGKILL, which no
// library can catch or block.
class ProcessorBudget {
public:
    explicit ProcessorBudget(long long milliseconds) : milliseconds_(milliseconds) {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGKILL;
        if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer_) != 0) {
            std::_Exit(2);
        }
    }
    void arm() { set(milliseconds_); }
    void disarm() { set(0); }

private:
    void set(long long milliseconds) {
        itimerspec expiry{};
        expiry.it_value.tv_sec = time_t(milliseconds / 1000);
        expiry.it_value.tv_nsec = long(milliseconds % 1000) * 1'000'000;
        if (::timer_settime(timer_, 0, &expiry, nullptr) != 0) {
            std::_Exit(2);
        }
    }
    long long milliseconds_;
    timer_t timer_{};
};

ProcessorBudget* budget = nullptr;
// Whether a request has come: readying stops there, as the document's reading needs the processor and the heap.
std::atomic<bool> served{false};

// Set in a copy, which readies itself once when the app asks.
std::function<void()> readyOnce;

void* serveSocket(void*) {
    pdf::worker::serve(
        socketDescriptor,
        [](bool busy) {
            served = true;
            busy ? budget->arm() : budget->disarm();
        },
        readyOnce);
    return nullptr;
}

// Ends with the app: the signal comes when the thread that started this process ends, which the app keeps for its
// life; an app gone before the signal was asked for is caught by the parent no longer being it.
bool endsWithParent(pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    return ::getppid() == parent;
}

// Only a process of one thread is copied whole.
bool singleThreaded() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return false;
    }
    int count = 0;
    while (dirent* entry = ::readdir(tasks)) {
        count += entry->d_name[0] != '.';
    }
    ::closedir(tasks);
    return count == 1;
}

// The template's loop: each request makes one worker. Returns in the new worker only (true), with its socket as
// descriptor 3, and `pixelBytes` set to the size of the drawing buffer the app asked it to ready; in the template,
// once the app has closed its end (false).
bool makeWorkers(pid_t parent, std::size_t& pixelBytes) {
    using pdf::worker::Status;
    while (auto request = pdf::worker::receive(socketDescriptor)) {
        pid_t made = -1;
        pixelBytes = pdf::worker::Reader(request->payload).u32();
        if (pdf::worker::Request(request->kind) == pdf::worker::Request::makeWorker && request->descriptor >= 0 &&
            singleThreaded()) {
            // The app's child, not this process's: the app reaps it and signals it as any worker it started.
            made = pid_t(::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
            if (made == 0) {
                ::dup2(request->descriptor, socketDescriptor);
                ::close_range(socketDescriptor + 1, ~0U, 0);
                if (!endsWithParent(parent)) {
                    std::_Exit(1);
                }
                return true;
            }
        }
        if (request->descriptor >= 0) {
            ::close(request->descriptor);
        }
        auto status = made > 0 ? Status::ok : Status::failed;
        if (!pdf::worker::send(socketDescriptor, std::uint32_t(status), pdf::worker::Writer().i32(made).take())) {
            break;
        }
    }
    return false;
}

// A copy readies itself once more, on a thread of the lowest priority, when the app asks (once nothing waits for a
// worker): the template's memory that the readers write is copied on the first write, and its first document would
// otherwise pay for that while the app waits; so would the first page for the memory it is drawn into, and its
// reading for its heap. A spare is made while the app opens the document that took the one before; readied then, it
// would take the processor from that document's first pages.
void warmUpWhenIdle(std::size_t pixelBytes) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, readerStack);
    pthread_t warming;
    auto warm = [](void* bytes) -> void* {
        ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 19);
        pdf::worker::warmUp();
        if (!served) {
            pdf::worker::readyPixels(reinterpret_cast<std::size_t>(bytes));
        }
        if (!served) {
            readyHeap();
        }
        return nullptr;
    };
    if (pthread_create(&warming, &attributes, warm, reinterpret_cast<void*>(pixelBytes)) == 0) {
        pthread_detach(warming);
    }
    pthread_attr_destroy(&attributes);
}

bool isTemplate(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--template") {
            return true;
        }
    }
    return false;
}

} // namespace

// The libraries meet an allocation the address-space limit refuses in their own ways, some by drawing on without
// what they could not allocate: any refusal ends the worker, and the document with it, as the limit means to. Every
// call goes on to the allocator the program would have called without these (the C library's, or one put before it,
// such as a heap checker's), so that what one of them allocates the same one frees.
namespace {

struct Allocator {
    void* (*malloc)(std::size_t) = nullptr;
    void* (*calloc)(std::size_t, std::size_t) = nullptr;
    void* (*realloc)(void*, std::size_t) = nullptr;
    void (*free)(void*) = nullptr;
    void* (*memalign)(std::size_t, std::size_t) = nullptr;
    void* (*alignedAlloc)(std::size_t, std::size_t) = nullptr;
    int (*posixMemalign)(void**, std::size_t, std::size_t) = nullptr;
    void* (*valloc)(std::size_t) = nullptr;
    void* (*pvalloc)(std::size_t) = nullptr;
};

Allocator next;
bool resolving = false;

// What is allocated while the allocator is looked up, should the lookup itself allocate: never freed.
alignas(std::max_align_t) char early[16384];
std::size_t earlyUsed = 0;

void* earlyAllocation(std::size_t size) {
    size = (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    if (size > sizeof early - earlyUsed) {
        std::_Exit(3);
    }
    void* out = early + earlyUsed;
    earlyUsed += size;
    return out;
}

bool isEarly(const void* pointer) {
    return pointer >= static_cast<const void*>(early) && pointer < static_cast<const void*>(early + sizeof early);
}

template <typename Function> void find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
    if (function == nullptr) {
        std::_Exit(2);
    }
}

// Looked up on the first allocation, before the program has a second thread.
bool ready() {
    if (next.free != nullptr) {
        return true;
    }
    if (resolving) {
        return false;
    }
    resolving = true;
    Allocator found;
    find(found.malloc, "malloc");
    find(found.calloc, "calloc");
    find(found.realloc, "realloc");
    find(found.memalign, "memalign");
    find(found.alignedAlloc, "aligned_alloc");
    find(found.posixMemalign, "posix_memalign");
    find(found.valloc, "valloc");
    find(found.pvalloc, "pvalloc");
    find(found.free, "free");
    next = found;
    resolving = false;
    return true;
}

void* granted(void* out, bool asked) {
    if (out == nullptr && asked) {
        std::_Exit(3);
    }
    return out;
}

} // namespace

extern "C" {

void* malloc(std::size_t size) {
    return ready() ? granted(next.malloc(size), size != 0) : earlyAllocation(size);
}

void* calloc(std::size_t count, std::size_t size) {
    if (!ready()) {
        // Fresh static memory is zero.
        if (size != 0 && count > std::size_t(-1) / size) {
            std::_Exit(3);
        }
        return earlyAllocation(count * size);
    }
    return granted(next.calloc(count, size), count != 0 && size != 0);
}

void* realloc(void* pointer, std::size_t size) {
    if (!ready()) {
        std::_Exit(2);
    }
    if (isEarly(pointer)) {
        // Its size is not known; the rest of the early memory is all it can have held.
        void* out = granted(next.malloc(size), true);
        auto available = std::size_t(early + sizeof early - static_cast<char*>(pointer));
        std::memcpy(out, pointer, std::min(size, available));
        return out;
    }
    return granted(next.realloc(pointer, size), size != 0);
}

void free(void* pointer) {
    if (pointer == nullptr || isEarly(pointer)) {
        return;
    }
    if (ready()) {
        next.free(pointer);
    }
}

void* memalign(std::size_t alignment, std::size_t size) {
    return ready() ? granted(next.memalign(alignment, size), size != 0) : nullptr;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return ready() ? granted(next.alignedAlloc(alignment, size), size != 0) : nullptr;
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (!ready()) {
        return ENOMEM;
    }
    int error = next.posixMemalign(out, alignment, size);
    if (error == ENOMEM) {
        std::_Exit(3);
    }
    return error;
}

void* valloc(std::size_t size) {
    return ready() ? granted(next.valloc(size), size != 0) : nullptr;
}

void* pvalloc(std::size_t size) {
    return ready() ? granted(next.pvalloc(size), true) : nullptr;
}
}

int main(int argc, char** argv) {
    // The socket and the standard three only: whatever else the app had open is not this process's to hold.
    ::close_range(socketDescriptor + 1, ~0U, 0);
    auto parent = option(argc, argv, "parent");
    if (parent && !endsWithParent(pid_t(*parent))) {
        return 1;
    }
    auto processorMilliseconds = option(argc, argv, "request-processor-ms").value_or(10'000);
    if (processorMilliseconds <= 0) {
        return 2;
    }
    setLimit(RLIMIT_AS, addressSpace);
    setLimit(RLIMIT_STACK, rlim_t(8) << 20);
    setLimit(RLIMIT_CORE, 0);
    setLimit(RLIMIT_NOFILE, 64);
    keepOneHeap();
    // Out of memory is the end of this document, not a state to read on from.
    std::set_new_handler([] { std::_Exit(3); });
    // While no document waits: a spare does it long before it is taken.
    pdf::worker::warmUp();
    // A template needs its parent, whose children it makes.
    std::size_t pixelBytes = 0;
    if (isTemplate(argc, argv) && (!parent || !makeWorkers(pid_t(*parent), pixelBytes))) {
        return 0;
    }
    if (isTemplate(argc, argv)) {
        readyOnce = [pixelBytes, asked = false]() mutable {
            if (!asked) {
                asked = true;
                warmUpWhenIdle(pixelBytes);
            }
        };
    }
    // The budget's timer is the process's own: a copy made by a template has none until here.
    static ProcessorBudget perRequest(processorMilliseconds);
    budget = &perRequest;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, readerStack);
    pthread_t reader;
    if (pthread_create(&reader, &attributes, serveSocket, nullptr) != 0) {
        return 2;
    }
    pthread_join(reader, nullptr);
    return 0;
}
