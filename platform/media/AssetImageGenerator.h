#pragma once

#include "foundation/Error.h"
#include "media/Asset.h"
#include "media/Time.h"
#include "ui/Image.h"

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>

namespace media {

class MovieReader;

// An image of an asset's video and the time of the frame it shows.
struct GeneratedImage {
    std::shared_ptr<ui::Image> image;
    Time actualTime;
};

// Takes pictures out of an asset's video. The file stays open between requests, so that pictures at times that
// follow each other (a player's) decode on instead of seeking. Thread-safe.
class AssetImageGenerator {
public:
    static std::shared_ptr<AssetImageGenerator> create(const std::shared_ptr<Asset>& asset);
    ~AssetImageGenerator();

    const std::shared_ptr<Asset>& asset() const { return asset_; }

    // The frame shown at the time (the last one at or past the end), at the video's own size, with the time of
    // that frame. A file without decodable video is an error.
    std::expected<GeneratedImage, fnd::Error> copyImageAtTime(Time requestedTime);

    // Whether the image is turned as the video track says it is shown (its rotation as the image's orientation);
    // off by default, as on the platform.
    bool appliesPreferredTrackTransform() const { return appliesPreferredTrackTransform_; }
    void setAppliesPreferredTrackTransform(bool applies) { appliesPreferredTrackTransform_ = applies; }

    struct Private {};
    AssetImageGenerator(Private, std::shared_ptr<Asset> asset);

private:
    std::shared_ptr<Asset> asset_;
    std::mutex mutex_;
    std::unique_ptr<MovieReader> reader_;
    std::atomic<bool> appliesPreferredTrackTransform_{false};
};

} // namespace media
