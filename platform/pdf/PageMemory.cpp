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
        ::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<PageMemory>(descriptor, size);
}

PageMemory::~PageMemory() {
    if (mapped_ != nullptr) {
        ::munmap(mapped_, size_);
    }
    ::close(descriptor_);
}

const unsigned char* PageMemory::pixels() {
    if (mapped_ == nullptr) {
        struct stat status {};
        if (::fstat(descriptor_, &status) != 0 || status.st_size < 0 || std::size_t(status.st_size) != size_) {
            return nullptr;
        }
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, descriptor_, 0);
        if (mapped == MAP_FAILED) {
            return nullptr;
        }
        mapped_ = mapped;
    }
    return static_cast<const unsigned char*>(mapped_);
}

} // namespace pdf::detail
