/*
 * Exports an asset's movie into a new MPEG-4 file, in the background and once per session.
 * exportAsynchronously moves the status from unknown to waiting and queues run, which copies the
 * output settings, checks them, and lets MovieReader feed frames and samples to Mp4Writer through
 * a MovieSink. Each way out of run goes through end, which stores the outcome and then calls the
 * handler. The mutex guards the settings, status, error and handler; cancelling only raises a flag
 * that run looks at.
 */
#include "media/AssetExportSession.h"

#include "media/MovieReader.h"
#include "media/Mp4Writer.h"

#include <algorithm>
#include <filesystem>

namespace media {

namespace {

// The sound of every export, whatever the source's rate and channels.
constexpr int exportSampleRate = 44100;

bool knownPreset(std::string_view name) {
    return name == AssetExportPresetHighestQuality;
}

} // namespace

AssetExportSession::AssetExportSession(Private, std::shared_ptr<Asset> asset, std::string presetName)
    : asset_(std::move(asset)), presetName_(std::move(presetName)), queue_("media.asset-export") {}

std::shared_ptr<AssetExportSession> AssetExportSession::create(const std::shared_ptr<Asset>& asset,
                                                               std::string_view presetName) {
    // Callers must expect null, for a missing asset as well as for an unknown preset.
    if (!asset || !knownPreset(presetName)) {
        return nullptr;
    }
    return std::make_shared<AssetExportSession>(Private{}, asset, std::string(presetName));
}

void AssetExportSession::determineCompatibility(std::string_view presetName, const std::shared_ptr<Asset>& asset,
                                                std::string_view outputFileType,
                                                std::function<void(bool compatible)> handler) {
    // Worked out before the work is queued, since the string views may no longer be valid when it
    // runs.
    const bool known = knownPreset(presetName) && outputFileType == FileTypeMPEG4 && asset != nullptr;
    dispatch::Queue::global().async([known, asset, handler = std::move(handler)] {
        // isPlayable may have to read or even download the file, hence the queue. With known false
        // it is not asked, which also covers a null asset.
        const bool compatible = known && asset->isPlayable();
        if (handler) {
            handler(compatible);
        }
    });
}

std::vector<std::string> AssetExportSession::allExportPresets() {
    return {std::string(AssetExportPresetHighestQuality)};
}

std::vector<std::string> AssetExportSession::supportedFileTypes() const {
    return {std::string(FileTypeMPEG4)};
}

std::optional<fnd::URL> AssetExportSession::outputURL() const {
    std::lock_guard lock(mutex_);
    return outputURL_;
}

// Counts only until run copies it; a later change does not move an export under way.
void AssetExportSession::setOutputURL(const fnd::URL& url) {
    std::lock_guard lock(mutex_);
    outputURL_ = url;
}

std::optional<std::string> AssetExportSession::outputFileType() const {
    std::lock_guard lock(mutex_);
    return outputFileType_;
}

void AssetExportSession::setOutputFileType(std::string_view fileType) {
    std::lock_guard lock(mutex_);
    outputFileType_ = std::string(fileType);
}

AssetExportSessionStatus AssetExportSession::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<fnd::Error> AssetExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void AssetExportSession::exportAsynchronously(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        // The status never returns to unknown, so a second call does nothing, and its handler is
        // not called.
        if (status_ != AssetExportSessionStatus::unknown) {
            return;
        }
        status_ = AssetExportSessionStatus::waiting;
        handler_ = std::move(handler);
    }
    // The captured pointer keeps the session alive until run is over, even if the caller lets go
    // of it.
    queue_.async([self = shared_from_this()] { self->run(); });
}

// Returns at once; the status becomes cancelled only when run notices the flag. Set before the
// start, it makes run end without touching the output.
void AssetExportSession::cancelExport() {
    cancelled_ = true;
}

void AssetExportSession::end(AssetExportSessionStatus status, std::optional<fnd::Error> error) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        status_ = status;
        error_ = std::move(error);
        handler = std::move(handler_);
    }
    // Called with the lock released, because a handler will ask status() or error(), which take
    // the same mutex.
    if (handler) {
        handler();
    }
}

void AssetExportSession::run() {
    if (cancelled_) {
        end(AssetExportSessionStatus::cancelled, std::nullopt);
        return;
    }
    std::optional<fnd::URL> url;
    std::optional<std::string> fileType;
    {
        std::lock_guard lock(mutex_);
        status_ = AssetExportSessionStatus::exporting;
        url = outputURL_;
        fileType = outputFileType_;
    }
    // Wraps the cause, if any, as the underlying error of exportFailed. It only records the
    // failure, so each caller has to return after it.
    auto fail = [this](std::string description, std::optional<fnd::Error> cause = std::nullopt) {
        auto error = AVError::make(AVError::exportFailed, std::move(description));
        end(AssetExportSessionStatus::failed, cause ? error.withUnderlying(*cause) : error);
    };
    if (!url || !url->isFileURL()) {
        fail("The export needs a file URL to write to.");
        return;
    }
    // An unset type is accepted and gives MPEG-4.
    if (fileType && *fileType != FileTypeMPEG4) {
        fail("The export cannot write files of type " + *fileType + ".");
        return;
    }
    const std::filesystem::path path = url->path();
    std::error_code ignored;
    // Has to come before the writer is made: from then on discard removes whatever is at this
    // path, which would be the user's earlier file.
    if (std::filesystem::exists(path, ignored)) {
        end(AssetExportSessionStatus::failed,
            AVError::make(AVError::fileAlreadyExists, "A file already exists at the export's output URL."));
        return;
    }
    // Asking for the path loads the asset, so a remote movie may be downloaded here, on the
    // export's queue.
    auto reader = MovieReader::open(asset_->localPath());
    if (!reader) {
        fail("The source could not be read.", reader.error());
        return;
    }
    Mp4WriterSettings settings;
    bool hasVideo = false;
    for (const auto& track : (*reader)->tracks()) {
        if (!track.decodable) {
            continue;
        }
        // The first video track that can be decoded sets size, rate and rotation; further ones are
        // passed over. A track without a usable frame rate counts as 30 frames per second.
        if (track.mediaType == MediaType::video && !hasVideo) {
            hasVideo = true;
            settings.videoDimensions = track.dimensions;
            settings.framesPerSecond = track.frameRate > 0 ? track.frameRate : 30;
            settings.rotationDegrees = track.rotationDegrees;
        } else if (track.mediaType == MediaType::audio) {
            settings.audioSampleRate = exportSampleRate;
        }
    }
    if (!hasVideo && !settings.audioSampleRate) {
        fail("The source holds no video or sound that can be decoded.");
        return;
    }
    auto writer = Mp4Writer::create(path, settings);
    // Lets go of the writer before removing the file, so that nothing still writes to it. When the
    // writer could not be made, only the removal of a possible partial file is left.
    auto discard = [&] {
        if (writer) {
            writer->reset();
        }
        std::filesystem::remove(path, ignored);
    };
    if (!writer) {
        discard();
        fail("The output file could not be made.", writer.error());
        return;
    }
    MovieSink sink;
    // The sink takes only the kinds of media that the writer was set up for.
    if (hasVideo) {
        sink.video = [&](const ui::Bitmap& frame, double time, double duration) {
            return (*writer)->appendVideoFrame(frame, time, duration);
        };
    }
    if (settings.audioSampleRate) {
        sink.audio = [&](const std::vector<float>& samples) { return (*writer)->appendAudioSamples(samples); };
    }
    sink.shouldStop = [this] { return cancelled_.load(); };
    // The samples are asked for at the same rate that the writer's settings name; the two must
    // stay equal.
    auto done = (*reader)->readAll(sink, exportSampleRate);
    if (done && !cancelled_) {
        done = (*writer)->finish();
    }
    // Looked at before the result, as a stopped read may come back either way. A cancel that
    // arrives while finish is running still counts, and the finished file is removed.
    if (cancelled_) {
        discard();
        end(AssetExportSessionStatus::cancelled, std::nullopt);
    } else if (!done) {
        discard();
        fail("The movie could not be exported.", done.error());
    } else {
        end(AssetExportSessionStatus::completed, std::nullopt);
    }
}

} // namespace media
