#include "media/AssetImageGenerator.h"

#include "media/MovieReader.h"

namespace media {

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
    if (!reader_) {
        auto reader = MovieReader::open(asset_->url().path());
        if (!reader) {
            return std::unexpected(reader.error());
        }
        reader_ = std::move(*reader);
    }
    auto picture = reader_->pictureAt(requestedTime);
    if (!picture) {
        return std::unexpected(picture.error());
    }
    return GeneratedImage{ui::Image::create(picture->bitmap), picture->time};
}

} // namespace media
