#pragma once

#include "foundation/Error.h"
#include "media/CaptureTypes.h"
#include "media/Time.h"
#include "ui/Bitmap.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace media {

// One stream of a movie file as the demuxer finds it.
struct MovieTrack {
    int trackID = 0;
    MediaType mediaType = MediaType::video;
    // Video only: pixel size, nominal frames per second, and how far it is shown turned clockwise.
    VideoDimensions dimensions;
    double frameRate = 0;
    int rotationDegrees = 0;
    // In the stream's own timescale.
    Time duration = Time::invalid();
    // A decoder for its codec exists.
    bool decodable = false;
};

// A picture of the video and the time (from the start) at which it is shown.
struct MoviePicture {
    ui::Bitmap bitmap;
    Time time;
};

// Where a full read of a movie delivers: the video frames in order with their times and durations in seconds, the
// sound as mono samples. A failing callback ends the read with its error.
struct MovieSink {
    std::function<std::expected<void, fnd::Error>(const ui::Bitmap& frame, double time, double duration)> video;
    std::function<std::expected<void, fnd::Error>(const std::vector<float>& samples)> audio;
    // Asked between packets; the read ends early, without an error, once it says yes.
    std::function<bool()> shouldStop;
};

// Reads one movie file through libavformat and libavcodec. Only container formats of movies and sound are opened,
// and only from the local file. Not thread-safe: one reader per thread at a time.
class MovieReader {
public:
    // An unreadable or unrecognised file is the platform's media error.
    static std::expected<std::unique_ptr<MovieReader>, fnd::Error> open(const std::filesystem::path& path);
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // The video and audio tracks, in the file's order.
    const std::vector<MovieTrack>& tracks() const;
    // The longest track's, in the first video track's timescale (else the first track's); invalid without tracks.
    Time duration() const;

    // The picture shown at the time, decoded from the key frame before it; the first before the start, the last at
    // or past the end. Consecutive times read on without seeking again.
    std::expected<MoviePicture, fnd::Error> pictureAt(Time time);

    // Reads the whole file once from the start, the sound converted to mono at `audioSampleRate`.
    std::expected<void, fnd::Error> readAll(const MovieSink& sink, int audioSampleRate);

private:
    struct State;
    explicit MovieReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace media
