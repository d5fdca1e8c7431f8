#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace example {

// The app container held by one host for its run: a second host over the same folder would empty it under the
// first (--fresh), take the same server port and number its uploads over the first's. The lock is on the folder
// itself, so emptying the folder keeps it, and the system drops it when the process ends, however it ends.
class ContainerLock {
public:
    // Makes the folder when it is missing and locks it; nothing, with the problem, when another process holds it or
    // it cannot be opened.
    static std::optional<ContainerLock> acquire(const std::filesystem::path& home, std::string& problem);
    ~ContainerLock();
    ContainerLock(ContainerLock&& other) noexcept;
    ContainerLock& operator=(ContainerLock&&) = delete;
    ContainerLock(const ContainerLock&) = delete;

    // Removes everything inside the folder, the folder (and so the lock) kept; false when something stays.
    bool empty(std::string& problem) const;

private:
    ContainerLock(std::filesystem::path home, int descriptor) : home_(std::move(home)), descriptor_(descriptor) {}

    std::filesystem::path home_;
    int descriptor_ = -1;
};

} // namespace example
