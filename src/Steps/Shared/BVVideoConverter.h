#pragma once

#include "Session/VideoConverter.h"
#include "Steps/Shared/BinaryConversionError.h"
#include "dispatch/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/URL.h"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace media {
class AssetExportSession;
}

namespace brivant {

// Re-encodes a recorded video as MPEG-4 at the highest quality and puts it in place of the source file, whose URL,
// identifier and content type stay. The session may keep its files behind a manager of its own, so the export
// reads a plain copy (".ephemeral_" before the name) when the default manager cannot see the source, and the
// result goes back through the session's manager. Neither "converted.mp4" nor the plain copy outlives a call,
// whatever its outcome. Blocks its caller; never called on the main thread.
class BVVideoConverter final : public VideoConverter {
public:
    static constexpr std::string_view outputFileName = "converted.mp4";

    struct Options {
        // How long an export may run before it is cancelled and the conversion fails.
        dispatch::Seconds waitLimit = std::chrono::seconds(60);
        // The platform's default manager, the one the media framework reads through; the process's when none.
        std::shared_ptr<fnd::FileManager> defaultFileManager;
        // Told of each export once it is configured, just before it starts.
        std::function<void(media::AssetExportSession&)> willExport;
    };

    BVVideoConverter() : BVVideoConverter(Options{}) {}
    explicit BVVideoConverter(Options options);

    std::expected<void, fnd::Error> convertVideoToMP4(const FileInformation& file,
                                                      fnd::FileManager& fileManager) override;
    std::expected<void, BinaryConversionError> convert(const fnd::URL& source,
                                                       const std::shared_ptr<fnd::FileManager>& fileManager);

    // The URL itself when the default manager sees the file; else a plain copy beside it, made through the
    // session's manager (the URL itself when no copy can be named). A failed copy is not reported: the export
    // then finds nothing to read.
    fnd::URL accessibleFileURL(const fnd::URL& url, const std::shared_ptr<fnd::FileManager>& fileManager) const;
    // Removes the plain copy accessibleFileURL made of the source, if any.
    std::expected<void, BinaryConversionError> removeEphemeralCopy(const fnd::URL& source) const;

private:
    std::shared_ptr<fnd::FileManager> defaultManager() const;

    Options options_;
};

} // namespace brivant
