/*
 * Chooses where file streams come from: a file manager that is also a StreamProvider supplies its
 * own, and any other gets plain file streams. The free functions make that choice per call for a
 * given manager. The process-wide provider is kept in one slot behind a mutex, filled on the first
 * read and replaceable at any time.
 */
#include "Network/StreamProvider.h"

#include <mutex>

namespace brivant {
namespace {

// A file manager seen as a stream provider.
class FileManagerStreams final : public StreamProvider {
public:
    explicit FileManagerStreams(std::shared_ptr<fnd::FileManager> manager) : manager_(std::move(manager)) {}

    std::shared_ptr<fnd::InputStream> inputStreamForFileAtPath(const std::filesystem::path& path) override {
        // The namespace is spelled out because the member of the same name would otherwise hide
        // the free function.
        return brivant::inputStreamForFileAtPath(*manager_, path);
    }
    std::shared_ptr<fnd::OutputStream> outputStreamForFileAtPath(const std::filesystem::path& path,
                                                                 bool append) override {
        return brivant::outputStreamForFileAtPath(*manager_, path, append);
    }

private:
    std::shared_ptr<fnd::FileManager> manager_;
};

std::shared_ptr<StreamProvider> providerFor(const std::shared_ptr<fnd::FileManager>& manager) {
    // The cast pointer shares ownership with the manager, so no adapter is needed.
    if (auto own = std::dynamic_pointer_cast<StreamProvider>(manager)) {
        return own;
    }
    return std::make_shared<FileManagerStreams>(manager);
}

struct ProviderSlot {
    std::mutex mutex;
    std::shared_ptr<StreamProvider> provider;
};

ProviderSlot& slot() {
    // Created on first use, which makes it usable from other static initialisers.
    static ProviderSlot instance;
    return instance;
}

} // namespace

std::shared_ptr<fnd::InputStream> inputStreamForFileAtPath(fnd::FileManager& manager,
                                                           const std::filesystem::path& path) {
    // A provider's own method must not call this function with itself, or the two would call each
    // other without end.
    if (auto* own = dynamic_cast<StreamProvider*>(&manager)) {
        return own->inputStreamForFileAtPath(path);
    }
    return fnd::InputStream::withFileAtPath(path);
}

std::shared_ptr<fnd::OutputStream> outputStreamForFileAtPath(fnd::FileManager& manager,
                                                             const std::filesystem::path& path, bool append) {
    if (auto* own = dynamic_cast<StreamProvider*>(&manager)) {
        return own->outputStreamForFileAtPath(path, append);
    }
    return fnd::OutputStream::toFileAtPath(path, append);
}

std::shared_ptr<StreamProvider> streamProvider() {
    auto& s = slot();
    // Held over both the check and the filling, so that two first readers get the same provider.
    std::lock_guard lock(s.mutex);
    if (!s.provider) {
        s.provider = providerFor(fnd::FileManager::shared());
    }
    // The returned copy keeps its provider alive even if another is set meanwhile.
    return s.provider;
}

void setStreamProvider(std::shared_ptr<StreamProvider> provider) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.provider = std::move(provider);
}

} // namespace brivant
