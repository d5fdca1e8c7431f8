/*
 * Builds shared images from bitmaps, encoded data, files or frames, and encodes them again. Pixels
 * stay as stored: scale and orientation are kept beside them and come into play when size is
 * computed or the image is drawn.
 */
#include "ui/Image.h"

#include "ui/GraphicsContext.h"
#include "ui/ImageCodecs.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace ui {

std::shared_ptr<Image> Image::create(Bitmap bitmap, double scale, Orientation orientation) {
    // Any scale that is not above zero, NaN included, becomes 1, so size never divides by zero.
    return std::make_shared<Image>(Private{}, std::move(bitmap), scale > 0 ? scale : 1.0, orientation);
}

// The format is chosen from the bytes alone. Unrecognised data and a failed decode both give null.
std::shared_ptr<Image> Image::fromData(const fnd::Data& data, double scale) {
    std::optional<Bitmap> bitmap;
    if (detail::looksLikePng(data)) {
        bitmap = detail::decodePng(data);
    } else if (detail::looksLikeJpeg(data)) {
        bitmap = detail::decodeJpeg(data);
    } else if (detail::looksLikeHeif(data)) {
        bitmap = detail::decodeHeif(data);
    }
    return bitmap ? create(std::move(*bitmap), scale) : nullptr;
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    fnd::Data data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return fromData(data);
}

std::shared_ptr<Image> Image::animated(std::vector<std::shared_ptr<Image>> frames, double duration) {
    // Null frames must go before front() is dereferenced below.
    std::erase(frames, nullptr);
    if (frames.empty()) {
        return nullptr;
    }
    // The first frame supplies the bitmap, scale and orientation, so size and drawing follow it.
    auto image = std::make_shared<Image>(Private{}, frames.front()->bitmap_, frames.front()->scale_,
                                         frames.front()->orientation_);
    image->frames_ = std::move(frames);
    image->duration_ = duration;
    return image;
}

// A 400 by 200 bitmap at scale 2 measures 200 by 100 points, or 100 by 200 when the orientation is
// a quarter turn.
Size Image::size() const {
    double w = bitmap_.width() / scale_;
    double h = bitmap_.height() / scale_;
    switch (orientation_) {
    case Orientation::left:
    case Orientation::right:
    case Orientation::leftMirrored:
    case Orientation::rightMirrored:
        return {h, w};
    default:
        return {w, h};
    }
}

std::shared_ptr<Image> Image::withRenderingMode(RenderingMode mode) {
    if (mode == renderingMode_) {
        return shared_from_this();
    }
    // Changes a copy, because other holders may share this image.
    auto copy = std::make_shared<Image>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

std::optional<fnd::Data> Image::pngData() const {
    return detail::encodePng(bitmap_);
}

std::optional<fnd::Data> Image::jpegData(double compressionQuality) const {
    // Quality 0.756 becomes 76; 0 is raised to 1 below.
    int quality = static_cast<int>(std::lround(std::clamp(compressionQuality, 0.0, 1.0) * 100));
    return detail::encodeJpeg(bitmap_, std::max(quality, 1));
}

void Image::draw(GraphicsContext& context, const Rect& rect) const {
    context.drawImage(*this, rect);
}

} // namespace ui
