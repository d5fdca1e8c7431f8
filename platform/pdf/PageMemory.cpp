#include "pdf/PageMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdf::detail {

std::unique_ptr<PageMemory> PageMemory::create(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    int descriptor = ::memfd_create("page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0) {
        return nullptr;
    }
    if (::ftruncate(descriptor, off_t(size)) != 0 ||
        ::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<PageMemory>(descriptor, size);
}

void PageMemory::allocate() {
    // Without them, the worker's writing allocates the pages itself.
    (void)::fallocate(descriptor_, 0, 0, off_t(size_));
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
