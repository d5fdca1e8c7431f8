#pragma once

// Pictures of machine-readable codes for camera tests, drawn with the code library's writer.

#include "ui/Image.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The code black on white, filling a canvas of the size with a quiet zone around it; none when the writer refuses
// the text (a wrong check digit, for instance).
inline std::shared_ptr<ui::Image> codeImage(ZXing::BarcodeFormat format, const std::string& text, int width,
                                            int height) {
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    } catch (const std::exception&) {
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 255);
    for (int y = 0; y < std::min(height, matrix.height()); ++y) {
        for (int x = 0; x < std::min(width, matrix.width()); ++x) {
            if (matrix.get(x, y)) {
                auto* pixel = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                pixel[0] = pixel[1] = pixel[2] = 0;
            }
        }
    }
    auto bitmap = ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
    return bitmap ? ui::Image::create(*bitmap) : nullptr;
}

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
