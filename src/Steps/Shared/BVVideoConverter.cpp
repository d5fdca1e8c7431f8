/*
 * Turns an asynchronous media export into a blocking call. convert finds a path the media
 * framework can read, removes an old output, starts the export from a global queue and waits on a
 * dispatch group, then copies the result over the source and deletes what it made. The waiting
 * thread and the callbacks share a VideoExportState under its mutex. The group is entered once and
 * must be left once on each callback path, or the caller would wait for good.
 */
#include "Steps/Shared/BVVideoConverter.h"

#include "Network/BVFileStreamManager.h"
#include "dispatch/Group.h"
#include "dispatch/Queue.h"
#include "media/Asset.h"
#include "media/AssetExportSession.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace brivant {

namespace {

// Shared by the waiting caller and the export's callbacks.
struct VideoExportState {
    // Needed while callbacks may still run; they write their results before leaving the group, so
    // convert reads them without the lock once its wait has succeeded.
    std::mutex mutex;
    std::shared_ptr<media::AssetExportSession> exporter;
    std::optional<BinaryConversionError> refusal;
    // The caller stopped waiting: nothing may start any more.
    bool abandoned = false;
};

} // namespace

BVVideoConverter::BVVideoConverter(Options options) : options_(std::move(options)) {}

std::shared_ptr<fnd::FileManager> BVVideoConverter::defaultManager() const {
    return options_.defaultFileManager ? options_.defaultFileManager : fnd::FileManager::defaultManager();
}

std::expected<void, fnd::Error> BVVideoConverter::convertVideoToMP4(const FileInformation& file,
                                                                    fnd::FileManager& fileManager) {
    // The copier wants a shared manager; this one outlives the call, so a handle that owns nothing will do.
    std::shared_ptr<fnd::FileManager> borrowed(std::shared_ptr<fnd::FileManager>(), &fileManager);
    if (auto converted = convert(file.fileURL, borrowed); !converted) {
        return std::unexpected(toError(converted.error()));
    }
    return {};
}

fnd::URL BVVideoConverter::accessibleFileURL(const fnd::URL& url,
                                             const std::shared_ptr<fnd::FileManager>& fileManager) const {
    auto files = defaultManager();
    if (files->fileExists(url.path())) {
        return url;
    }
    auto ephemeral = BVFileStreamManager::createEphemeralURLForFileURL(url);
    if (!ephemeral) {
        return url;
    }
    (void)BVFileStreamManager::create(fileManager, files)->copyFileFromURL(url, *ephemeral);
    return *ephemeral;
}

std::expected<void, BinaryConversionError> BVVideoConverter::removeEphemeralCopy(const fnd::URL& source) const {
    auto files = defaultManager();
    // The same test as in accessibleFileURL: a source the default manager sees was read in place,
    // so there is no copy to delete.
    if (files->fileExists(source.path())) {
        return {};
    }
    auto ephemeral = BVFileStreamManager::createEphemeralURLForFileURL(source);
    if (ephemeral && files->fileExists(ephemeral->path()) && !files->removeItem(ephemeral->path())) {
        return std::unexpected(BinaryConversionError::unableToReplaceOriginalFile);
    }
    return {};
}

std::expected<void, BinaryConversionError>
BVVideoConverter::convert(const fnd::URL& source, const std::shared_ptr<fnd::FileManager>& fileManager) {
    auto files = defaultManager();
    const fnd::URL readable = accessibleFileURL(source, fileManager);
    auto asset = media::Asset::create(readable);
    // Beside the file being read: for /videos/clip.mov the output is /videos/converted.mp4.
    const std::filesystem::path output = std::filesystem::path(readable.path()).parent_path() / outputFileName;

    // An export session does not overwrite a file, so a leftover at the output path would make it
    // fail. This early return skips the cleanup at the end and so removes the plain copy itself.
    if (files->fileExists(output) && !files->removeItem(output)) {
        (void)removeEphemeralCopy(source);
        return std::unexpected(BinaryConversionError::unableToRemovePreviousConversion);
    }

    auto state = std::make_shared<VideoExportState>();
    dispatch::Group group;
    group.enter();
    dispatch::Queue::global().async([state, group, asset, output, willExport = options_.willExport] {
        media::AssetExportSession::determineCompatibility(
            media::AssetExportPresetHighestQuality, asset, media::FileTypeMPEG4,
            [state, group, asset, output, willExport](bool compatible) {
                std::unique_lock lock(state->mutex);
                auto exporter = compatible && !state->abandoned
                                    ? media::AssetExportSession::create(asset, media::AssetExportPresetHighestQuality)
                                    : nullptr;
                if (!exporter) {
                    // A caller that gave up reports conversionFailed by itself, so no refusal is
                    // recorded, but the group must still be left because that caller waits on it
                    // again.
                    if (!state->abandoned) {
                        state->refusal = BinaryConversionError::incompatibleConversion;
                    }
                    lock.unlock();
                    group.leave();
                    return;
                }
                exporter->setOutputFileType(media::FileTypeMPEG4);
                exporter->setOutputURL(fnd::URL::fileURLWithPath(output.string()));
                state->exporter = exporter;
                if (willExport) {
                    willExport(*exporter);
                }
                // Started under the lock, so a caller that gives up meanwhile finds it and cancels it.
                exporter->exportAsynchronously([group] { group.leave(); });
            });
    });

    std::expected<void, BinaryConversionError> outcome;
    if (!group.wait(options_.waitLimit)) {
        // An export left running could write the source or "converted.mp4" while they are read or reused.
        std::shared_ptr<media::AssetExportSession> running;
        {
            std::lock_guard lock(state->mutex);
            state->abandoned = true;
            running = state->exporter;
        }
        if (running) {
            running->cancelExport();
        }
        // This wait has no limit: it ends when the cancelled export or the compatibility callback
        // leaves the group, so that nothing is writing when the files are deleted below. The
        // outcome is a failure even if the export finished in the meantime.
        group.wait();
        outcome = std::unexpected(BinaryConversionError::conversionFailed);
    } else if (state->refusal) {
        outcome = std::unexpected(*state->refusal);
    } else if (state->exporter->status() != media::AssetExportSessionStatus::completed) {
        outcome = std::unexpected(BinaryConversionError::conversionFailed);
    } else {
        // Managers in the opposite order from accessibleFileURL: read through the default one,
        // written through the session's.
        const auto copied = BVFileStreamManager::create(files, fileManager)
                                ->copyFileFromURL(fnd::URL::fileURLWithPath(output.string()), source);
        if (!copied) {
            outcome = std::unexpected(BinaryConversionError::unableToReplaceOriginalFile);
        }
    }

    // No clear copy of the user's video stays behind, whatever the outcome.
    bool cleaned = !(files->fileExists(output) && !files->removeItem(output));
    // The call comes before the && so that the plain copy is removed even when deleting the output
    // failed.
    cleaned = removeEphemeralCopy(source).has_value() && cleaned;
    // A cleanup failure turns a success into an error but does not hide an earlier one.
    if (outcome && !cleaned) {
        outcome = std::unexpected(BinaryConversionError::unableToReplaceOriginalFile);
    }
    return outcome;
}

} // namespace brivant
