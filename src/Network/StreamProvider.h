#pragma once

#include "foundation/FileManager.h"
#include "foundation/Stream.h"

#include <filesystem>
#include <memory>

namespace brivant {

// Makes the streams that read and write files. A file manager class that also derives from this contract
// supplies its own streams to everything that copies through file managers.
class StreamProvider {
public:
    virtual ~StreamProvider() = default;
    virtual std::shared_ptr<fnd::InputStream> inputStreamForFileAtPath(const std::filesystem::path& path) = 0;
    // append false replaces the file's content.
    virtual std::shared_ptr<fnd::OutputStream> outputStreamForFileAtPath(const std::filesystem::path& path,
                                                                         bool append) = 0;
};

// The manager's streams: its own when it is a StreamProvider, else plain file streams.
std::shared_ptr<fnd::InputStream> inputStreamForFileAtPath(fnd::FileManager& manager,
                                                           const std::filesystem::path& path);
std::shared_ptr<fnd::OutputStream> outputStreamForFileAtPath(fnd::FileManager& manager,
                                                             const std::filesystem::path& path, bool append);

// The process-wide stream provider. On a read while none is set it becomes the shared file manager of that moment
// (fnd::FileManager::shared()), and later changes of the shared manager leave it alone. Setting nullptr makes the
// next read take the shared manager again.
std::shared_ptr<StreamProvider> streamProvider();
void setStreamProvider(std::shared_ptr<StreamProvider> provider);

} // namespace brivant
