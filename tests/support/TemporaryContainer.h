#pragma once

#include "foundation/FileManager.h"
#include "support/TempDirectory.h"

#include <filesystem>
#include <memory>

namespace testsupport {

// Points the process's app container at a fresh temporary root for the life of the object and clears the shared
// file manager; the previous root and shared manager come back on destruction.
class TemporaryContainer {
public:
    TemporaryContainer();
    ~TemporaryContainer();
    TemporaryContainer(const TemporaryContainer&) = delete;
    TemporaryContainer& operator=(const TemporaryContainer&) = delete;

    const std::filesystem::path& root() const { return directory_.path(); }
    std::shared_ptr<fnd::FileManager> manager() const { return fnd::FileManager::defaultManager(); }

private:
    TempDirectory directory_;
    std::filesystem::path previousRoot_;
    std::shared_ptr<fnd::FileManager> previousShared_;
};

} // namespace testsupport
