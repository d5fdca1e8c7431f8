#pragma once

#include "foundation/Error.h"
#include "media/CaptureTypes.h"
#include "ui/Bitmap.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace media {

struct Mp4WriterSettings {
    // Odd sides lose their last pixel (the codec needs even ones); frames of another size are scaled.
    VideoDimensions videoDimensions;
    // The nominal rate; frames carry their own times and durations.
    double framesPerSecond = 30;
    // Shown turned clockwise by this many degrees (0, 90, 180, 270); the pixels stay as given.
    int rotationDegrees = 0;
    // An AAC track of mono samples at this rate when set.
    std::optional<int> audioSampleRate;
};

// Writes one MP4 file: H.264 video and, when asked for, AAC audio. Every packet carries its duration, so the file's
// length is the sum of its frames'. Not thread-safe: one writer per queue.
class Mp4Writer {
public:
    // Fails with the platform's media error (the file's system error beneath) when the file cannot be made.
    static std::expected<std::unique_ptr<Mp4Writer>, fnd::Error> create(const std::filesystem::path& path,
                                                                        const Mp4WriterSettings& settings);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Frames in time order; times in seconds from the start of the file.
    std::expected<void, fnd::Error> appendVideoFrame(const ui::Bitmap& frame, double time, double duration);
    // Mono samples from -1 to 1, following on from the ones before (the first at time 0).
    std::expected<void, fnd::Error> appendAudioSamples(const std::vector<float>& samples);
    std::size_t audioSamplesAppended() const;
    // Flushes the encoders and closes the file; the writer takes nothing afterwards.
    std::expected<void, fnd::Error> finish();

private:
    struct State;
    explicit Mp4Writer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace media
