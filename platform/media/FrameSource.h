#pragma once

#include "dispatch/Clock.h"
#include "media/CaptureTypes.h"
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

// One picture of a camera, in the camera's own (landscape right) orientation, stamped with the time on the dispatch
// clock at which it was due.
struct VideoFrame {
    std::shared_ptr<ui::Image> image;
    dispatch::Clock::TimePoint time{};
    dispatch::Seconds duration{};
    std::uint64_t index = 0;
};

// What a camera sees: tests and hosts script it. A running session asks for one frame per 1/rate of the dispatch
// clock. Scripted pictures are of the scene, upright as one holding the phone in portrait sees it; the frames given
// out are the camera's own pixels (landscape right), which previews, photos and movies turn back for their
// orientation. Thread-safe.
class FrameSource {
public:
    // Pictures of the scene in order, one per frame, then the last one for every later frame.
    static std::shared_ptr<FrameSource> images(std::vector<std::shared_ptr<ui::Image>> images, double framesPerSecond);
    // Colour bars with a white block that moves on with every frame, made in the camera's own pixels.
    static std::shared_ptr<FrameSource> pattern(VideoDimensions dimensions, double framesPerSecond);

    double framesPerSecond() const { return rate_; }
    // Of the camera's frames: the first picture turned (or the pattern).
    VideoDimensions dimensions() const;
    // The camera's pixels of the frame with that number; none for a script without images.
    std::shared_ptr<ui::Image> frameImage(std::uint64_t index) const;
    // The picture of the frame after the last one asked for (the first of a script not started), without asking
    // for it: looking does not start or move the script.
    std::shared_ptr<ui::Image> nextFrameImage() const;
    // Starts a new script: the next frame asked for shows the first of these pictures of the scene.
    void setImages(std::vector<std::shared_ptr<ui::Image>> images);

    struct Private {};
    FrameSource(Private, std::vector<std::shared_ptr<ui::Image>> images, VideoDimensions pattern, double rate);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ui::Image>> images_;
    mutable std::optional<std::uint64_t> firstIndex_;
    mutable std::optional<std::uint64_t> lastIndex_;
    VideoDimensions pattern_;
    double rate_;
};

} // namespace media
