#pragma once

// Memory that a worker draws a page into; for this area's sources only.

#include <cairo.h>

#include <chrono>
#include <cstddef>
#include <memory>

namespace pdf::detail {

// Shared memory of a fixed size, passed to the worker as a descriptor. Sealed before it is passed, so that a worker
// gone wrong cannot shrink it under the app's mapping (a read past the end would end the app); sealed against writes
// once the worker has drawn, so that what the app shows cannot change under it.
class PageMemory {
public:
    // None when the system gives no such memory.
    static std::unique_ptr<PageMemory> create(std::size_t size);
    // Memory of this size: the reserve's, whose pages are allocated already, when it holds some that fits (cut to the
    // size and sealed as create() seals it); else as create() makes it.
    static std::unique_ptr<PageMemory> take(std::size_t size);
    // Has the reserve make memory of this size ahead, on a core nothing else wants, for the pages asked for next: a
    // worker writing into memory whose pages are not allocated yet waits for the system to allocate each. Memory the
    // reserve holds has reached no worker. Small pages, which cost little to allocate, are not reserved.
    static void reserve(std::size_t size);
    // How many memories the reserve holds, once it holds all it means to or the wait is over. For tests.
    static std::size_t reserved(std::chrono::milliseconds wait = {});
    PageMemory(int descriptor, std::size_t size) : descriptor_(descriptor), size_(size) {}
    ~PageMemory();
    PageMemory(const PageMemory&) = delete;
    PageMemory& operator=(const PageMemory&) = delete;

    int descriptor() const { return descriptor_; }
    std::size_t size() const { return size_; }
    // What was drawn, read-only and valid while this object lives; none when the memory is not of its size.
    const unsigned char* pixels();
    // What was drawn as an image surface that holds the memory itself, without a copy of its pages: a page's pixels
    // are megabytes, and the copy's page faults cost more than the drawing. None when the worker may still write to
    // the memory (one gone wrong that kept it mapped) or it is not of its size; the memory is then read as pixels().
    cairo_surface_t* takeSurface(int width, int height, int stride);

private:
    int descriptor_;
    std::size_t size_;
    void* mapped_ = nullptr;
};

} // namespace pdf::detail
