#pragma once

#include "dispatch/Queue.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "media/Asset.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace media {

// Export presets and output file types, named as the platform names them.
inline constexpr std::string_view AssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline constexpr std::string_view FileTypeMPEG4 = "public.mpeg-4";

// Numbered as the platform numbers them.
enum class AssetExportSessionStatus {
    unknown = 0,
    waiting = 1,
    exporting = 2,
    completed = 3,
    failed = 4,
    cancelled = 5
};

// Re-encodes an asset into an MPEG-4 file: H.264 at the source's size and frame times, its sound as AAC, through
// the MP4 writer. Thread-safe.
class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
public:
    // None for a preset it does not know.
    static std::shared_ptr<AssetExportSession> create(const std::shared_ptr<Asset>& asset, std::string_view presetName);

    // Whether the preset can export the asset to the file type: the asset holds video or audio that can be decoded.
    // Answers on a global queue.
    static void determineCompatibility(std::string_view presetName, const std::shared_ptr<Asset>& asset,
                                       std::string_view outputFileType, std::function<void(bool compatible)> handler);
    // The preset names create() accepts.
    static std::vector<std::string> allExportPresets();

    const std::shared_ptr<Asset>& asset() const { return asset_; }
    const std::string& presetName() const { return presetName_; }
    std::vector<std::string> supportedFileTypes() const;

    std::optional<fnd::URL> outputURL() const;
    void setOutputURL(const fnd::URL& url);
    std::optional<std::string> outputFileType() const;
    void setOutputFileType(std::string_view fileType);

    // Exports on a worker thread and calls the handler there once it has ended, whatever its status. A second call
    // while one runs or after it ended does nothing. A file already at the output URL fails the export.
    void exportAsynchronously(std::function<void()> handler);
    // Stops the export soon; the partial file is removed and the status becomes cancelled.
    void cancelExport();

    AssetExportSessionStatus status() const;
    // Why it failed; none otherwise.
    std::optional<fnd::Error> error() const;

    struct Private {};
    AssetExportSession(Private, std::shared_ptr<Asset> asset, std::string presetName);

private:
    void run();
    void end(AssetExportSessionStatus status, std::optional<fnd::Error> error);

    std::shared_ptr<Asset> asset_;
    std::string presetName_;
    dispatch::Queue queue_;
    mutable std::mutex mutex_;
    std::optional<fnd::URL> outputURL_;
    std::optional<std::string> outputFileType_;
    AssetExportSessionStatus status_ = AssetExportSessionStatus::unknown;
    std::optional<fnd::Error> error_;
    std::function<void()> handler_;
    std::atomic<bool> cancelled_{false};
};

} // namespace media
