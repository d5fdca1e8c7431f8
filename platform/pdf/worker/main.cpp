// The PDF worker: the app starts one per document with its end of a socket as descriptor 3, and reads every PDF
// from outside here until the app closes its end (or ends), so that a file that crashes the readers, or takes all
// memory or time, ends only this process. Its limits are set before it reads a byte. Built without sanitizers, whose
// shadow memory no address-space limit would leave room for.

#include "pdf/worker/Engine.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int socketDescriptor = 3;
// Address space: the libraries take about 100 MiB of it; a page or a file that needs more than the rest is hostile.
constexpr rlim_t addressSpace = rlim_t(512) << 20;
// Processor seconds for the whole worker; the app's deadline per request is the tighter bound.
constexpr rlim_t processorSeconds = 120;
// The thread that reads, as large as a program's main thread: deep nesting in a file ends at its guard page.
constexpr std::size_t readerStack = std::size_t(8) << 20;

void setLimit(int resource, rlim_t value) {
    rlimit limit{value, value};
    if (::setrlimit(resource, &limit) != 0) {
        std::_Exit(2);
    }
}

void* serveSocket(void*) {
    pdf::worker::serve(socketDescriptor);
    return nullptr;
}

} // namespace

// The libraries meet an allocation the address-space limit refuses in their own ways, some by drawing on without
// what they could not allocate: any refusal ends the worker, and the document with it, as the limit means to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

void* malloc(std::size_t size) {
    void* out = __libc_malloc(size);
    if (out == nullptr && size != 0) {
        std::_Exit(3);
    }
    return out;
}

void* calloc(std::size_t count, std::size_t size) {
    void* out = __libc_calloc(count, size);
    if (out == nullptr && count != 0 && size != 0) {
        std::_Exit(3);
    }
    return out;
}

void* realloc(void* pointer, std::size_t size) {
    void* out = __libc_realloc(pointer, size);
    if (out == nullptr && size != 0) {
        std::_Exit(3);
    }
    return out;
}
}

int main() {
    setLimit(RLIMIT_AS, addressSpace);
    setLimit(RLIMIT_CPU, processorSeconds);
    setLimit(RLIMIT_STACK, rlim_t(8) << 20);
    setLimit(RLIMIT_CORE, 0);
    setLimit(RLIMIT_NOFILE, 64);
    // Out of memory is the end of this document, not a state to read on from.
    std::set_new_handler([] { std::_Exit(3); });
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
