#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"
#include "foundation/URL.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>

namespace brivant {

// Copies a file from one file manager to another through their streams, in fixed chunks, so that memory use does
// not grow with the file. Also names the working copies of files: ".ephemeral_" before the file name.
class BVFileStreamManager : public fnd::Subclass<BVFileStreamManager, fnd::Object> {
public:
    static constexpr std::size_t chunkSize = 3072;

    BVFileStreamManager(std::shared_ptr<fnd::FileManager> origin, std::shared_ptr<fnd::FileManager> destination);
    static std::shared_ptr<BVFileStreamManager> create(std::shared_ptr<fnd::FileManager> origin,
                                                       std::shared_ptr<fnd::FileManager> destination);

    static void describe(fnd::ClassBuilder<BVFileStreamManager>& builder) { builder.name("BVFileStreamManager"); }

    const std::shared_ptr<fnd::FileManager>& origin() const { return origin_; }
    const std::shared_ptr<fnd::FileManager>& destination() const { return destination_; }

    // Replaces the destination's content with the source's, on the calling thread: the copy goes into a temporary
    // file beside the destination, is flushed to the device and then renamed over it, so a failure or a crash
    // leaves the old destination whole. A missing source, and a destination that is the source itself, are errors
    // and change nothing.
    std::expected<void, fnd::Error> copyFileFromURL(const fnd::URL& source, const fnd::URL& destination);

    // The file URL beside the given one whose name is ".ephemeral_" and the given name.
    static std::optional<fnd::URL> createEphemeralURLForFileURL(const std::optional<fnd::URL>& url);
    // The file URL beside the given one whose name has every ".ephemeral_" removed.
    static std::optional<fnd::URL> extractOriginalFileURLFromEphemeralURL(const std::optional<fnd::URL>& url);

private:
    std::shared_ptr<fnd::FileManager> origin_;
    std::shared_ptr<fnd::FileManager> destination_;
};

} // namespace brivant
