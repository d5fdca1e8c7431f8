/*
 * Produces still images from an asset's video. A request checks the asset, opens a movie reader on
 * the first call and keeps it for later ones, decodes the picture for the requested time and wraps
 * its bitmap in an image. The mutex is held from the reader check to the return, so requests from
 * several threads run one after another.
 */
#include "media/AssetImageGenerator.h"

#include "media/MovieReader.h"

namespace media {

namespace {

// The orientation that shows the first video track's pixels turned clockwise as the track asks.
ui::Image::Orientation imageOrientation(const MovieReader& reader) {
    for (const auto& track : reader.tracks()) {
        if (track.mediaType != MediaType::video) {
            continue;
        }
        switch (track.rotationDegrees) {
        case 90:
            return ui::Image::Orientation::right;
        case 180:
            return ui::Image::Orientation::down;
        case 270:
            return ui::Image::Orientation::left;
        // Rotations other than the three above, such as 0 or 45, are shown unturned.
        default:
            return ui::Image::Orientation::up;
        }
    }
    return ui::Image::Orientation::up;
}

} // namespace

AssetImageGenerator::AssetImageGenerator(Private, std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}

AssetImageGenerator::~AssetImageGenerator() = default;

std::shared_ptr<AssetImageGenerator> AssetImageGenerator::create(const std::shared_ptr<Asset>& asset) {
    return std::make_shared<AssetImageGenerator>(Private{}, asset);
}

std::expected<GeneratedImage, fnd::Error> AssetImageGenerator::copyImageAtTime(Time requestedTime) {
    if (!asset_) {
        return std::unexpected(AVError::make(AVError::fileFormatNotRecognized, "There is no asset."));
    }
    if (auto error = asset_->error()) {
        return std::unexpected(*error);
    }
    std::lock_guard lock(mutex_);
    // A failed open leaves reader_ empty, so the next request tries again.
    if (!reader_) {
        auto reader = MovieReader::open(asset_->localPath());
        if (!reader) {
            return std::unexpected(reader.error());
        }
        reader_ = std::move(*reader);
    }
    auto picture = reader_->pictureAt(requestedTime);
    if (!picture) {
        return std::unexpected(picture.error());
    }
    auto orientation = ui::Image::Orientation::up;
    // The bitmap is passed on as decoded; for a track of 90 degrees only the orientation changes,
    // to right.
    if (appliesPreferredTrackTransform_) {
        orientation = imageOrientation(*reader_);
    }
    return GeneratedImage{ui::Image::create(picture->bitmap, 1.0, orientation), picture->time};
}

} // namespace media
