#pragma once

#include "foundation/Error.h"
#include "foundation/URL.h"
#include "media/CaptureTypes.h"
#include "media/Time.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

// One video or audio track of an asset.
struct AssetTrack {
    int trackID = 0;
    MediaType mediaType = MediaType::video;
    // Video only: the pixel size and the nominal number of frames per second.
    VideoDimensions naturalSize;
    double nominalFrameRate = 0;
    // In the track's own timescale.
    Time duration = Time::invalid();
    // The platform can decode it.
    bool isPlayable = false;
};

// A movie or sound file, read with libavformat. Its properties are read once: loadValuesAsynchronously does it on a
// background queue; a property asked for before that reads the file on the asking thread. A file on an HTTP(S)
// server is fetched whole into the temporary directory first, as a progressive download would, and read there.
// Thread-safe.
class Asset : public std::enable_shared_from_this<Asset> {
public:
    static std::shared_ptr<Asset> create(const fnd::URL& url);

    const fnd::URL& url() const { return url_; }
    // The file read: the URL's own, or the fetched copy of a remote one (empty until loaded, or when it failed).
    std::filesystem::path localPath() const;

    // Reads the file on a global queue unless it is read already, then calls the handler there.
    void loadValuesAsynchronously(std::function<void()> completion);
    bool isLoaded() const;

    std::vector<AssetTrack> tracks() const;
    std::vector<AssetTrack> tracksWithMediaType(MediaType type) const;
    // The longest track's, in that track's timescale; invalid for an unreadable file.
    Time duration() const;
    // The file opened as a movie.
    bool isReadable() const;
    // It holds a video or audio track that can be decoded.
    bool isPlayable() const;
    // Why it is not readable.
    std::optional<fnd::Error> error() const;

    struct Private {};
    Asset(Private, fnd::URL url);
    ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    // The most a remote file may hold.
    static constexpr std::size_t maximumRemoteBytes = 512u * 1024u * 1024u;

private:
    struct Loaded {
        std::vector<AssetTrack> tracks;
        Time duration = Time::invalid();
        std::optional<fnd::Error> error;
        std::filesystem::path path;
        bool fetched = false;
    };
    const Loaded& loaded() const;

    fnd::URL url_;
    mutable std::once_flag once_;
    mutable Loaded loaded_;
    mutable std::atomic<bool> isLoaded_{false};
};

} // namespace media
