/*
 * Keeps one folder per run and uses a file lock inside it to show that the run is alive. Creating
 * a bundle first sweeps out the folders of ended runs, then makes and locks a new one; the object
 * owns both folder and lock until its destructor. The kernel drops the lock when a killed
 * process's descriptors close, which lets a later sweep tell dead folders from live ones.
 */
#include "HostBundle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

namespace example {

namespace {

constexpr std::string_view folderPrefix = "brivant-host-";
constexpr const char* lockName = ".lock";

// Folders of ended runs: ours, real folders (no links), whose lock nobody holds.
void removeStaleFolders(const std::filesystem::path& temporary) {
    std::error_code failed;
    for (std::filesystem::directory_iterator entry(temporary, failed), end; !failed && entry != end;
         entry.increment(failed)) {
        const auto name = entry->path().filename().string();
        struct stat info {};
        // lstat does not follow links, so a link bearing the prefix fails the directory test and
        // its target is left alone.
        if (!name.starts_with(folderPrefix) || ::lstat(entry->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid()) {
            continue;
        }
        int lock = ::open((entry->path() / lockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) {
            // One without a lock file is from an older host, or being made right now (left alone for a minute).
            if (errno == ENOENT && info.st_mtime < ::time(nullptr) - 60) {
                std::error_code ignored;
                std::filesystem::remove_all(entry->path(), ignored);
            }
            continue;
        }
        // LOCK_NB makes a folder still in use fail at once instead of blocking until its run ends.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(entry->path(), ignored);
        }
        ::close(lock);
    }
}

} // namespace

std::optional<HostBundle> HostBundle::create(const std::filesystem::path& temporary, std::string& problem) {
    std::error_code failed;
    removeStaleFolders(temporary);
    // mkdtemp overwrites the six X's in place, so the path is built from this string only
    // afterwards.
    std::string pattern = (temporary / (std::string(folderPrefix) + "XXXXXX")).string();
    // mkdtemp makes the folder with mode 0700 under a name nobody can guess.
    if (::mkdtemp(pattern.data()) == nullptr) {
        problem = "cannot make the host's bundle folder: " + std::string(std::strerror(errno));
        return std::nullopt;
    }
    std::filesystem::path path(pattern);
    // O_CLOEXEC keeps the lock from passing to an exec'd program, which would hold it after this
    // run ended.
    int lock = ::open((path / lockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        problem = "cannot lock the host's bundle folder: " + std::string(std::strerror(errno));
        if (lock >= 0) {
            ::close(lock);
        }
        std::filesystem::remove_all(path, failed);
        return std::nullopt;
    }
    return HostBundle(std::move(path), lock);
}

HostBundle::HostBundle(HostBundle&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
    // An empty path and -1 leave the moved-from object's destructor nothing to remove or close.
    other.path_.clear();
    other.lock_ = -1;
}

HostBundle::~HostBundle() {
    if (!path_.empty()) {
        // The folder goes while the lock is still held, so another run's sweep does not delete it
        // at the same time.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

bool HostBundle::write(std::string_view name, std::string_view contents) const {
    auto file = path_ / std::string(name);
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    const char* at = contents.data();
    std::size_t left = contents.size();
    // A write may take only part: if 4096 of 10000 bytes go out, the next pass sends the remaining
    // 5904. Empty contents skip the loop and leave an empty file.
    while (left > 0) {
        auto written = ::write(descriptor, at, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::close(descriptor);
            return false;
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return ::close(descriptor) == 0;
}

} // namespace example
