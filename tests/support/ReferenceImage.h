#pragma once

#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/View.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// How two renderings of one screen may differ: glyph edges move a little between font renderer versions, a layout
// may not. A pixel differs when a channel is off by more than `tolerance`. Differences are judged where they lie: no
// square of `tile` × `tile` pixels (looked at every half tile) may hold more than `perTile` of them, so a lost word,
// icon or blot shows however small the screen makes it; no `longestRun` of them may lie next to each other in a row
// or a column, so a moved edge or lost hairline shows; and at most one pixel in `pixelsPerDifference` may differ.
// Marks smaller than those limits (a period, a chevron, a dot) are judged by their ink: what stands out from a
// tile's background. A tile that differs and held at least `leastInk` pixels' worth of ink in the reference must
// keep at least `inkKept` of it, found within a pixel of where it was, as anti-aliasing moves ink no further.
struct ReferenceTolerance {
    int tolerance = 24;
    int pixelsPerDifference = 200;
    int longestRun = 16;
    int tile = 8;
    int perTile = 16;
    double leastInk = 1.5;
    double inkKept = 0.5;
};

struct ReferenceComparison {
    bool sameSize = false;
    int differing = 0;
    int longestRun = 0;      // the longest line of differing pixels, across or down
    ui::Point runStart;      // where it begins, in pixels
    int densestTile = 0;     // the most differing pixels in one tile
    ui::Point tileStart;     // that tile's top left, in pixels
    double leastInkKept = 1; // the smallest share of a differing tile's reference ink the rendering still has
    ui::Point inkTileStart;  // that tile's top left, in pixels
    std::vector<bool> mask;  // per pixel, row by row: whether it differs

    bool passes(const ui::Bitmap& actual, const ReferenceTolerance& limits = {}) const {
        long pixels = long(actual.width()) * actual.height();
        return sameSize && long(differing) * limits.pixelsPerDifference <= pixels && longestRun < limits.longestRun &&
               densestTile <= limits.perTile && leastInkKept >= limits.inkKept;
    }
};

namespace detail {

inline int channelDistance(ui::Bitmap::Pixel p, ui::Bitmap::Pixel q) {
    return std::max(
        {std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue), std::abs(p.alpha - q.alpha)});
}

// The share of the reference's ink in the tile that the rendering has in the tile and the ring of pixels around it;
// 1 when the reference has less ink there than `leastInk`. Ink is measured against the reference's commonest colour
// in that area, each pixel counting its distance from it (a full pixel of ink counts 1).
inline double inkKept(const ui::Bitmap& actual, const ui::Bitmap& expected, int x, int y, int right, int bottom,
                      double leastInk) {
    int left = std::max(x - 1, 0), top = std::max(y - 1, 0);
    int wider = std::min(right + 1, expected.width()), lower = std::min(bottom + 1, expected.height());
    std::vector<std::uint32_t> colours;
    for (int v = top; v < lower; ++v) {
        for (int u = left; u < wider; ++u) {
            auto p = expected.pixel(u, v);
            colours.push_back(std::uint32_t(p.red) << 24 | std::uint32_t(p.green) << 16 | std::uint32_t(p.blue) << 8 |
                              p.alpha);
        }
    }
    std::sort(colours.begin(), colours.end());
    std::uint32_t commonest = colours.front();
    for (std::size_t i = 0, best = 0; i < colours.size();) {
        std::size_t j = i;
        while (j < colours.size() && colours[j] == colours[i]) {
            ++j;
        }
        if (j - i > best) {
            best = j - i, commonest = colours[i];
        }
        i = j;
    }
    ui::Bitmap::Pixel background{std::uint8_t(commonest >> 24), std::uint8_t(commonest >> 16),
                                 std::uint8_t(commonest >> 8), std::uint8_t(commonest)};
    double was = 0, is = 0;
    for (int v = top; v < lower; ++v) {
        for (int u = left; u < wider; ++u) {
            if (u >= x && u < right && v >= y && v < bottom) {
                was += channelDistance(expected.pixel(u, v), background) / 255.0;
            }
            is += channelDistance(actual.pixel(u, v), background) / 255.0;
        }
    }
    return was < leastInk ? 1 : std::min(1.0, is / was);
}

// Per row, whether the two rasters (of one size) hold the same bytes there; none the same when they are stored apart.
inline std::vector<bool> identicalRows(const ui::Bitmap& actual, const ui::Bitmap& expected) {
    std::vector<bool> same(std::size_t(actual.height()), false);
    cairo_surface_t* a = actual.surface();
    cairo_surface_t* b = expected.surface();
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    cairo_format_t format = cairo_image_surface_get_format(a);
    if (format != cairo_image_surface_get_format(b) || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        return same;
    }
    const unsigned char* rowA = cairo_image_surface_get_data(a);
    const unsigned char* rowB = cairo_image_surface_get_data(b);
    int strideA = cairo_image_surface_get_stride(a), strideB = cairo_image_surface_get_stride(b);
    const std::size_t bytes = std::size_t(actual.width()) * 4;
    for (std::size_t y = 0; y < same.size(); ++y, rowA += strideA, rowB += strideB) {
        same[y] = std::memcmp(rowA, rowB, bytes) == 0;
    }
    return same;
}

} // namespace detail

inline ReferenceComparison compareImages(const ui::Bitmap& actual, const ui::Bitmap& expected,
                                         const ReferenceTolerance& limits = {}) {
    ReferenceComparison result;
    int width = actual.width(), height = actual.height();
    if (width != expected.width() || height != expected.height()) {
        return result;
    }
    result.sameSize = true;
    result.mask.assign(std::size_t(width) * height, false);
    // Most renderings equal their reference to the byte: such rows are passed over whole, which spares a tour most of
    // its comparing time (a pixel at a time, under the sanitizers, it took twice as long as drawing the tour).
    std::vector<bool> sameRow = detail::identicalRows(actual, expected);
    if (std::find(sameRow.begin(), sameRow.end(), false) == sameRow.end()) {
        return result;
    }
    // Differing pixels above and left of each position, for counting any tile's in four look-ups.
    std::vector<int> above(std::size_t(width + 1) * (height + 1), 0);
    auto sum = [&](int x, int y) -> int& { return above[std::size_t(y) * (width + 1) + x]; };
    for (int y = 0; y < height; ++y) {
        if (sameRow[std::size_t(y)]) {
            std::copy_n(&sum(0, y), width + 1, &sum(0, y + 1));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            bool differs = detail::channelDistance(actual.pixel(x, y), expected.pixel(x, y)) > limits.tolerance;
            if (differs) {
                result.mask[std::size_t(y) * width + x] = true;
                ++result.differing;
            }
            sum(x + 1, y + 1) = sum(x, y + 1) + sum(x + 1, y) - sum(x, y) + int(differs);
        }
    }
    auto differs = [&](int x, int y) { return bool(result.mask[std::size_t(y) * width + x]); };
    auto note = [&](int run, int x, int y) {
        if (run > result.longestRun) {
            result.longestRun = run;
            result.runStart = {double(x), double(y)};
        }
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0, run = 0; x < width && !sameRow[std::size_t(y)]; ++x) {
            run = differs(x, y) ? run + 1 : 0;
            note(run, x - run + 1, y);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0, run = 0; y < height; ++y) {
            run = !sameRow[std::size_t(y)] && differs(x, y) ? run + 1 : 0;
            note(run, x, y - run + 1);
        }
    }
    // Tiles every half tile, so a word across a tile border still fills one.
    int tile = std::max(limits.tile, 2), step = tile / 2;
    for (int y = 0; y < height; y += step) {
        for (int x = 0; x < width; x += step) {
            int right = std::min(x + tile, width), bottom = std::min(y + tile, height);
            int count = sum(right, bottom) - sum(x, bottom) - sum(right, y) + sum(x, y);
            if (count > result.densestTile) {
                result.densestTile = count;
                result.tileStart = {double(x), double(y)};
            }
            if (count > 0) {
                double kept = detail::inkKept(actual, expected, x, y, right, bottom, limits.leastInk);
                if (kept < result.leastInkKept) {
                    result.leastInkKept = kept;
                    result.inkTileStart = {double(x), double(y)};
                }
            }
        }
    }
    return result;
}

namespace detail {

inline bool writeImage(const ui::Image& image, const std::filesystem::path& path) {
    auto png = image.pngData();
    if (!png) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    return bool(out);
}

// The differing pixels in red over a faded copy of the reference.
inline std::shared_ptr<ui::Image> differenceImage(const ui::Bitmap& expected, const ReferenceComparison& comparison) {
    int width = expected.width(), height = expected.height();
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            if (comparison.mask[std::size_t(y) * width + x]) {
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
            } else {
                auto q = expected.pixel(x, y);
                auto faded = std::uint8_t(255 - (255 - (q.red + q.green + q.blue) / 3) * q.alpha / 255 / 4);
                p[0] = p[1] = p[2] = faded, p[3] = 255;
            }
        }
    }
    auto bitmap = ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
    return bitmap ? ui::Image::create(*bitmap) : nullptr;
}

// Beside the test executable, so that failures land in the build's test output whatever the working directory.
inline std::filesystem::path failureDirectory() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    auto directory = (error ? std::filesystem::current_path() : executable.parent_path()) / "reference-failures";
    std::filesystem::create_directories(directory, error);
    return directory;
}

} // namespace detail

// Compares an image with `directory`/`name`.png. With BRIVANT_UPDATE_REFERENCE_IMAGES set, the image first
// becomes the reference. On failure the image and a difference image are kept in the build's
// reference-failures folder and named in the message.
inline void expectMatchesReference(const ui::Image& image, const std::filesystem::path& directory,
                                   const std::string& name, const std::string& context = {}) {
    const ReferenceTolerance limits;
    auto reference = directory / (name + ".png");
    if (std::getenv("BRIVANT_UPDATE_REFERENCE_IMAGES") != nullptr) {
        std::filesystem::create_directories(directory);
        ASSERT_TRUE(detail::writeImage(image, reference)) << "cannot record " << reference;
    }
    auto expected = ui::Image::fromFile(reference);
    auto comparison = expected ? compareImages(image.bitmap(), expected->bitmap(), limits) : ReferenceComparison{};
    if (expected && comparison.passes(image.bitmap(), limits)) {
        return;
    }
    auto failures = detail::failureDirectory();
    auto actual = failures / (name + "-actual.png");
    detail::writeImage(image, actual);
    std::string message;
    if (!expected) {
        message = "missing reference " + reference.string() + " (BRIVANT_UPDATE_REFERENCE_IMAGES=1 records it)";
    } else if (!comparison.sameSize) {
        message = "the rendering is " + std::to_string(image.bitmap().width()) + " x " +
                  std::to_string(image.bitmap().height()) + " pixels, the reference " + reference.string() + " " +
                  std::to_string(expected->bitmap().width()) + " x " + std::to_string(expected->bitmap().height());
    } else {
        auto difference = failures / (name + "-difference.png");
        if (auto drawn = detail::differenceImage(expected->bitmap(), comparison)) {
            detail::writeImage(*drawn, difference);
        }
        auto at = [](ui::Point point) {
            return "(" + std::to_string(int(point.x)) + ", " + std::to_string(int(point.y)) + ")";
        };
        message = std::to_string(comparison.differing) + " pixels differ from " + reference.string() +
                  ", the longest line of them " + std::to_string(comparison.longestRun) + " long from " +
                  at(comparison.runStart) + ", the most in one " + std::to_string(limits.tile) + " x " +
                  std::to_string(limits.tile) + " tile " + std::to_string(comparison.densestTile) + " at " +
                  at(comparison.tileStart) + ", the least of a tile's ink kept " +
                  std::to_string(int(std::lround(comparison.leastInkKept * 100))) + "% at " +
                  at(comparison.inkTileStart) + "; difference image " + difference.string();
    }
    ADD_FAILURE() << message << "\nthe rendering is kept at " << actual << (context.empty() ? "" : "\n") << context;
}

// Renders the view (at a scale, in pixels per point) and compares it as above.
inline void expectMatchesReference(ui::View& view, const std::filesystem::path& directory, const std::string& name,
                                   double scale = 1) {
    auto image = ui::renderToImage(view, scale);
    ASSERT_TRUE(image) << "the view did not render";
    expectMatchesReference(*image, directory, name, ui::describeTree(view));
}

} // namespace testsupport
