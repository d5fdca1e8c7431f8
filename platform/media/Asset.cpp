#include "media/Asset.h"

#include "dispatch/Queue.h"
#include "media/MovieReader.h"

#include <algorithm>

namespace media {

Asset::Asset(Private, fnd::URL url) : url_(std::move(url)) {}

std::shared_ptr<Asset> Asset::create(const fnd::URL& url) {
    return std::make_shared<Asset>(Private{}, url);
}

const Asset::Loaded& Asset::loaded() const {
    std::call_once(once_, [this] {
        if (!url_.isFileURL()) {
            loaded_.error = AVError::make(AVError::fileFormatNotRecognized, "Only local movie files can be read.");
        } else if (auto reader = MovieReader::open(url_.path()); !reader) {
            loaded_.error = reader.error();
        } else {
            for (const auto& track : (*reader)->tracks()) {
                loaded_.tracks.push_back(AssetTrack{track.trackID, track.mediaType, track.dimensions, track.frameRate,
                                                    track.duration, track.decodable});
            }
            loaded_.duration = (*reader)->duration();
        }
        isLoaded_ = true;
    });
    return loaded_;
}

void Asset::loadValuesAsynchronously(std::function<void()> completion) {
    dispatch::Queue::global().async([self = shared_from_this(), completion = std::move(completion)] {
        self->loaded();
        if (completion) {
            completion();
        }
    });
}

bool Asset::isLoaded() const {
    return isLoaded_;
}

std::vector<AssetTrack> Asset::tracks() const {
    return loaded().tracks;
}

std::vector<AssetTrack> Asset::tracksWithMediaType(MediaType type) const {
    auto tracks = loaded().tracks;
    std::erase_if(tracks, [type](const AssetTrack& track) { return track.mediaType != type; });
    return tracks;
}

Time Asset::duration() const {
    return loaded().duration;
}

bool Asset::isReadable() const {
    return !loaded().error;
}

bool Asset::isPlayable() const {
    const auto& tracks = loaded().tracks;
    return std::any_of(tracks.begin(), tracks.end(), [](const AssetTrack& track) { return track.isPlayable; });
}

std::optional<fnd::Error> Asset::error() const {
    return loaded().error;
}

} // namespace media
