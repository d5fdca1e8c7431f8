#pragma once

#include "ui/Image.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace testsupport {

// How many pixels of two PNG files differ by more than `tolerance` in some channel; none when either cannot be read
// or their sizes differ. Glyph edges may differ a little between font renderer versions; layouts may not.
inline std::optional<int> differingPixels(const std::filesystem::path& actual, const std::filesystem::path& expected,
                                          int tolerance = 24) {
    auto a = ui::Image::fromFile(actual);
    auto e = ui::Image::fromFile(expected);
    if (!a || !e || a->bitmap().width() != e->bitmap().width() || a->bitmap().height() != e->bitmap().height()) {
        return std::nullopt;
    }
    int differing = 0;
    for (int y = 0; y < a->bitmap().height(); ++y) {
        for (int x = 0; x < a->bitmap().width(); ++x) {
            auto p = a->bitmap().pixel(x, y), q = e->bitmap().pixel(x, y);
            int worst = std::max({std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue),
                                  std::abs(p.alpha - q.alpha)});
            differing += worst > tolerance;
        }
    }
    return differing;
}

} // namespace testsupport
