#pragma once

// Pictures for camera tests; codes come from media::codePicture.

#include "media/CodePicture.h"
#include "ui/Image.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A plain canvas of one colour.
inline std::shared_ptr<ui::Image> blankImage(int width, int height, std::uint8_t grey = 255) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, grey);
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    auto bitmap = ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
    return bitmap ? ui::Image::create(*bitmap) : nullptr;
}

} // namespace testsupport
