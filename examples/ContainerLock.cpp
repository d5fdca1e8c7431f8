/*
 * Keeps a folder to one process by holding an flock on an open descriptor of the folder itself.
 * The lock lasts as long as the descriptor: acquire opens and locks it, a move hands it on, and
 * the destructor closes it. Emptying removes the folder's entries but never the folder, which
 * would leave the lock on a directory no longer found by its path.
 */
#include "ContainerLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

namespace example {

std::optional<ContainerLock> ContainerLock::acquire(const std::filesystem::path& home, std::string& problem) {
    std::error_code failed;
    // The error is not looked at here: if the folder could not be made, the open below fails and
    // reports it.
    std::filesystem::create_directories(home, failed);
    // O_NOFOLLOW refuses a symbolic link as the last component, and O_CLOEXEC keeps a program
    // started later from inheriting the descriptor and with it the lock.
    int descriptor = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        problem = "cannot open the container " + home.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        int cause = errno;
        ::close(descriptor);
        problem = cause == EWOULDBLOCK
                      ? "the container " + home.string() + " is in use by another host; end it or give another --home"
                      : "cannot lock the container " + home.string() + ": " + std::strerror(cause);
        return std::nullopt;
    }
    return ContainerLock(home, descriptor);
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock.
ContainerLock::ContainerLock(ContainerLock&& other) noexcept
    : home_(std::move(other.home_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

ContainerLock::~ContainerLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool ContainerLock::empty(std::string& problem) const {
    std::error_code failed;
    // Listed in full before anything is removed, because it is unspecified whether an iterator
    // sees changes made during the walk.
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator entry(home_, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        entries.push_back(entry->path());
    }
    if (failed) {
        problem = "cannot read " + home_.string() + ": " + failed.message();
        return false;
    }
    for (const auto& path : entries) {
        std::filesystem::remove_all(path, failed);
        if (failed) {
            problem = "cannot empty " + path.string() + ": " + failed.message();
            return false;
        }
    }
    return true;
}

} // namespace example
