/*
 * Offers two ways of dealing with a photo's orientation. uprightBitmap() redraws the pixels with
 * cairo so that no orientation is needed. linearDNG() leaves the pixels as stored, records the
 * orientation in a tag and writes 16-bit linear samples through libtiff. libtiff works on a
 * MemoryFile through the callbacks below, and the bytes are complete only once the TIFF is closed.
 */
#include "media/PhotoEncoding.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace media::detail {

namespace {

// True for the orientations whose upright picture has width and height swapped.
bool turnsSideways(ui::Image::Orientation orientation) {
    using O = ui::Image::Orientation;
    return orientation == O::left || orientation == O::right || orientation == O::leftMirrored ||
           orientation == O::rightMirrored;
}

// TIFF orientation numbers (1 = rows top to bottom, columns left to right).
std::uint16_t tiffOrientation(ui::Image::Orientation orientation) {
    using O = ui::Image::Orientation;
    switch (orientation) {
    case O::up:
        return 1;
    case O::upMirrored:
        return 2;
    case O::down:
        return 3;
    case O::downMirrored:
        return 4;
    case O::leftMirrored:
        return 5;
    case O::right:
        return 6;
    case O::rightMirrored:
        return 7;
    case O::left:
        return 8;
    }
    // Reached only by a value outside the enumerators, which counts as upright.
    return 1;
}

// A TIFF written into memory.
struct MemoryFile {
    // The length of the vector is the file's size; `position` may lie beyond it after a seek.
    std::vector<std::uint8_t> bytes;
    toff_t position = 0;
};

// Returns fewer bytes than asked near the end and 0 at or past it.
tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->position >= file->bytes.size()) {
        return 0;
    }
    auto count = std::min<toff_t>(toff_t(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return tmsize_t(count);
}

// Grows the file only when the write passes its end, because libtiff also goes back to overwrite
// earlier bytes such as the directory offset in the header. After a seek past the end the gap is
// filled with zeros: 4 bytes written at position 10 of an 8-byte file make it 14 long, with bytes
// 8 and 9 zero.
tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (file->position + toff_t(size) > file->bytes.size()) {
        file->bytes.resize(file->position + toff_t(size));
    }
    std::memcpy(file->bytes.data() + file->position, buffer, std::size_t(size));
    file->position += toff_t(size);
    return size;
}

// Moves the position without resizing the file. The offset is unsigned, but a negative one still
// works because the addition wraps around. An unknown `whence` leaves the position as it is.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    switch (whence) {
    case SEEK_SET:
        file->position = offset;
        break;
    case SEEK_CUR:
        file->position += offset;
        break;
    case SEEK_END:
        file->position = file->bytes.size() + offset;
        break;
    default:
        break;
    }
    return file->position;
}

// Nothing to release: the MemoryFile belongs to linearDNG(), which reads it after closing.
int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}

// Returning 0 says that the file cannot be mapped, so libtiff uses readProc instead.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// Undoes the sRGB curve and spreads the result over 16 bits. 10 lies on the straight part near
// black and gives 199; 128 gives 14146 and 255 gives 65535.
std::uint16_t linearFromSRGB(std::uint8_t value) {
    const double v = value / 255.0;
    const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    return std::uint16_t(std::lround(linear * 65535.0));
}

} // namespace

std::optional<ui::Bitmap> uprightBitmap(const ui::Bitmap& bitmap, ui::Image::Orientation orientation) {
    using O = ui::Image::Orientation;
    if (orientation == O::up) {
        return bitmap;
    }
    const int w = bitmap.width(), h = bitmap.height();
    const bool sideways = turnsSideways(orientation);
    // A stored picture of 4 by 3 turned sideways needs a canvas of 3 by 4.
    const int outW = sideways ? h : w, outH = sideways ? w : h;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
    cairo_t* cr = cairo_create(surface);
    // Maps the stored pixels onto the upright canvas.
    switch (orientation) {
    case O::down:
    case O::downMirrored:
        cairo_translate(cr, w, h);
        cairo_rotate(cr, std::numbers::pi);
        break;
    case O::right:
    case O::rightMirrored:
        // Cairo applies the latest transform to the source first, so the picture is turned about
        // its origin and then moved back onto the canvas. For `right`, stored point (x, y) lands
        // at (h - y, x), which puts the stored top left corner at the top right.
        cairo_translate(cr, h, 0);
        cairo_rotate(cr, std::numbers::pi / 2);
        break;
    case O::left:
    case O::leftMirrored:
        cairo_translate(cr, 0, w);
        cairo_rotate(cr, -std::numbers::pi / 2);
        break;
    case O::up:
    case O::upMirrored:
        break;
    }
    // Added last, so it acts first: the stored pixels are mirrored left to right before the turn.
    // For `leftMirrored` this sends (x, y) to (y, x). Swapping the two steps would give the wrong
    // result for the sideways cases.
    if (orientation == O::upMirrored || orientation == O::downMirrored || orientation == O::leftMirrored ||
        orientation == O::rightMirrored) {
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_set_source_surface(cr, bitmap.surface(), 0, 0);
    // Copies the pixels with their alpha instead of blending them over the canvas.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishes pending drawing so that the surface's memory can be read directly.
    cairo_surface_flush(surface);
    return ui::Bitmap::adopt(surface);
}

// Gives nothing for an empty bitmap, or when libtiff cannot open the file or write a row.
std::optional<fnd::Data> linearDNG(const ui::Bitmap& bitmap, ui::Image::Orientation orientation) {
    const int width = bitmap.width(), height = bitmap.height();
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    MemoryFile file;
    TIFF* tiff = TIFFClientOpen("photo.dng", "w", &file, readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                                unmapProc);
    if (tiff == nullptr) {
        return std::nullopt;
    }
    static constexpr std::array<std::uint8_t, 4> version{1, 4, 0, 0};
    static constexpr std::array<std::uint8_t, 4> backwardVersion{1, 1, 0, 0};
    // XYZ (D65) to linear sRGB: the samples are the camera's linear RGB.
    static constexpr std::array<float, 9> colorMatrix{3.2406f,  -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                                      0.0415f,  0.0557f,  -0.2040f, 1.0570f};
    // Equal values mean that the samples need no further white balance.
    static constexpr std::array<float, 3> neutral{1, 1, 1};
    // The tags that describe the layout must be set before the first row is written, since libtiff
    // fixes the layout then.
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, tiffOrientation(orientation));
    // All rows form a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_MAKE, "Brivant");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Camera");
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Brivant Camera");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, version.data());
    TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, backwardVersion.data());
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, colorMatrix.data());
    TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21); // D65
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral.data());

    // One entry for each 8-bit value, so the costly power function runs at most 256 times instead
    // of three times per pixel.
    std::array<std::uint16_t, 256> linear{};
    for (int i = 0; i < 256; ++i) {
        linear[std::size_t(i)] = linearFromSRGB(std::uint8_t(i));
    }
    // Red, green and blue side by side, as the contiguous layout above demands; alpha is not
    // stored. A row 4 pixels wide holds 12 samples, or 24 bytes.
    std::vector<std::uint16_t> row(std::size_t(width) * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            auto pixel = bitmap.pixel(x, y);
            row[std::size_t(x) * 3] = linear[pixel.red];
            row[std::size_t(x) * 3 + 1] = linear[pixel.green];
            row[std::size_t(x) * 3 + 2] = linear[pixel.blue];
        }
        // Rows go out from top to bottom, and the first failure ends the loop.
        ok = TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) == 1;
    }
    // Closing writes the directory into `file`, so the bytes are read only afterwards. It also
    // runs after a failed row, to free the handle.
    TIFFClose(tiff);
    if (!ok) {
        return std::nullopt;
    }
    return fnd::Data(file.bytes.begin(), file.bytes.end());
}

} // namespace media::detail
