/*
 * Hands out numbered camera frames, either from a list of scene pictures or, while that list is
 * empty, from a generated colour bar pattern. Scene pictures are turned into the sensor's
 * orientation once, when they are set, so lookups only pick an entry. frameImage records how far
 * the script has run, although it is const; nextFrameImage reads that position without changing
 * it. One mutex guards the pictures and the position.
 */
#include "media/FrameSource.h"

#include "media/PhotoEncoding.h"

#include <algorithm>
#include <array>

namespace media {

namespace {

std::shared_ptr<ui::Image> patternImage(VideoDimensions size, std::uint64_t index) {
    static constexpr std::array<std::array<std::uint8_t, 3>, 7> bars{{
        {192, 192, 192},
        {192, 192, 0},
        {0, 192, 192},
        {0, 192, 0},
        {192, 0, 192},
        {192, 0, 0},
        {0, 0, 192},
    }};
    // Sizes of at least 1 keep the divisions and the modulus below from having a zero divisor.
    const int width = std::max(1, size.width), height = std::max(1, size.height);
    const int block = std::max(1, std::min(width, height) / 4);
    // The block moves by half its width per frame and wraps before it would leave the picture. At
    // 640 by 480 it is 120 wide and moves by 60: frame 8 puts it at 480, and frame 9 at 540 % 521
    // = 19.
    const int blockX =
        int(index * std::uint64_t(std::max(1, block / 2)) % std::uint64_t(std::max(1, width - block + 1)));
    const int blockY = (height - block) / 2;
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* pixel = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            const bool inBlock = x >= blockX && x < blockX + block && y >= blockY && y < blockY + block;
            // Scales the column to a bar number from 0 to 6: at a width of 640, column 91 is in
            // bar 0 and column 92 in bar 1.
            const auto& bar = bars[std::size_t(x) * bars.size() / std::size_t(width)];
            for (int c = 0; c < 3; ++c) {
                pixel[c] = inBlock ? 255 : bar[std::size_t(c)];
            }
            pixel[3] = 255;
        }
    }
    auto bitmap = ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
    return bitmap ? ui::Image::create(*bitmap) : nullptr;
}

// The camera's pixels for a picture of the scene as one holding the phone upright sees it: the sensor lies landscape
// right, so they are the picture turned a quarter counter-clockwise (a portrait preview turns them back).
std::shared_ptr<ui::Image> sensorFrame(const std::shared_ptr<ui::Image>& scene) {
    // The scene's own orientation is applied first, so the quarter turn starts from upright
    // pixels; a 1080 by 1920 scene becomes a 1920 by 1080 frame.
    auto upright = detail::uprightBitmap(scene->bitmap(), scene->orientation());
    auto turned = upright ? detail::uprightBitmap(*upright, ui::Image::Orientation::left) : std::nullopt;
    return turned ? ui::Image::create(*turned) : nullptr;
}

std::vector<std::shared_ptr<ui::Image>> sensorFrames(const std::vector<std::shared_ptr<ui::Image>>& scenes) {
    std::vector<std::shared_ptr<ui::Image>> frames;
    for (const auto& scene : scenes) {
        // A scene that is null or cannot be turned is left out, so the ones after it move up a
        // frame.
        if (auto frame = scene ? sensorFrame(scene) : nullptr) {
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

} // namespace

// The test also catches a rate that is not a number, since that compares false, so rate_ is above
// 0.
FrameSource::FrameSource(Private, std::vector<std::shared_ptr<ui::Image>> images, VideoDimensions pattern, double rate)
    : images_(std::move(images)), pattern_(pattern), rate_(rate > 0 ? rate : 30) {}

std::shared_ptr<FrameSource> FrameSource::images(std::vector<std::shared_ptr<ui::Image>> images,
                                                 double framesPerSecond) {
    return std::make_shared<FrameSource>(Private{}, sensorFrames(images), VideoDimensions{}, framesPerSecond);
}

std::shared_ptr<FrameSource> FrameSource::pattern(VideoDimensions dimensions, double framesPerSecond) {
    return std::make_shared<FrameSource>(Private{}, std::vector<std::shared_ptr<ui::Image>>{}, dimensions,
                                         framesPerSecond);
}

VideoDimensions FrameSource::dimensions() const {
    std::lock_guard lock(mutex_);
    if (!images_.empty()) {
        return {images_.front()->bitmap().width(), images_.front()->bitmap().height()};
    }
    return pattern_;
}

std::shared_ptr<ui::Image> FrameSource::frameImage(std::uint64_t index) const {
    std::lock_guard lock(mutex_);
    // Keeps the highest number asked for, so a late request for an older frame does not move
    // nextFrameImage back.
    lastIndex_ = std::max(lastIndex_.value_or(0), index);
    if (images_.empty()) {
        return pattern_.width > 0 && pattern_.height > 0 ? patternImage(pattern_, index) : nullptr;
    }
    // The script counts from the first frame asked for, whatever its number. With 3 pictures and a
    // first request for 100, frame 101 shows the second, and 110 stays on the third. A request for
    // 99 then makes 99 the start.
    if (!firstIndex_ || *firstIndex_ > index) {
        firstIndex_ = index;
    }
    return images_[std::min<std::size_t>(index - *firstIndex_, images_.size() - 1)];
}

std::shared_ptr<ui::Image> FrameSource::nextFrameImage() const {
    std::lock_guard lock(mutex_);
    const std::uint64_t next = lastIndex_ ? *lastIndex_ + 1 : 0;
    if (images_.empty()) {
        return pattern_.width > 0 && pattern_.height > 0 ? patternImage(pattern_, next) : nullptr;
    }
    if (!firstIndex_) {
        return images_.front();
    }
    // The difference cannot drop below zero: a set firstIndex_ is a number asked for, and
    // lastIndex_ is at least that.
    return images_[std::min<std::size_t>(next - *firstIndex_, images_.size() - 1)];
}

void FrameSource::setImages(std::vector<std::shared_ptr<ui::Image>> images) {
    // The pictures are turned before the lock is taken, so other threads do not wait for that
    // work.
    auto frames = sensorFrames(images);
    std::lock_guard lock(mutex_);
    images_ = std::move(frames);
    // Only the start is forgotten; lastIndex_ stays because frame numbers run on across scripts.
    // An empty new list brings back the pattern, if the source has one.
    firstIndex_.reset();
}

} // namespace media
