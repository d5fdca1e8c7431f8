/*
 * Reads codes out of a bitmap and draws codes as pictures, both through ZXing. One table links the
 * platform's types to their names and to ZXing's formats, and both directions go through it.
 * Reading turns the wanted types into a format set, scans, then maps each result back to a type
 * the caller asked for, with its corners scaled to fractions of the picture. ZXing's exceptions
 * end here: a failed scan gives no codes, a failed drawing no image.
 */
#include "media/CodeReader.h"

#include "media/CodePicture.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace media {

namespace {

struct TypeEntry {
    MetadataObjectType type;
    std::string_view name;
    ZXing::BarcodeFormat format;
};

// A type belongs in one row, as lookups by type take the first match. A format may repeat, as ITF
// does, but the search by format in reportedType would then find just the first row, so such a
// format needs its own branch there.
constexpr TypeEntry typeTable[] = {
    {MetadataObjectType::qrCode, "org.iso.QRCode", ZXing::BarcodeFormat::QRCode},
    {MetadataObjectType::microQRCode, "org.iso.MicroQR", ZXing::BarcodeFormat::MicroQRCode},
    {MetadataObjectType::aztecCode, "org.iso.Aztec", ZXing::BarcodeFormat::Aztec},
    {MetadataObjectType::dataMatrixCode, "org.iso.DataMatrix", ZXing::BarcodeFormat::DataMatrix},
    {MetadataObjectType::pdf417Code, "org.iso.PDF417", ZXing::BarcodeFormat::PDF417},
    {MetadataObjectType::ean13Code, "org.gs1.EAN-13", ZXing::BarcodeFormat::EAN13},
    {MetadataObjectType::ean8Code, "org.gs1.EAN-8", ZXing::BarcodeFormat::EAN8},
    {MetadataObjectType::upceCode, "org.gs1.UPC-E", ZXing::BarcodeFormat::UPCE},
    {MetadataObjectType::code39Code, "org.iso.Code39", ZXing::BarcodeFormat::Code39},
    {MetadataObjectType::code93Code, "com.intermec.Code93", ZXing::BarcodeFormat::Code93},
    {MetadataObjectType::code128Code, "org.iso.Code128", ZXing::BarcodeFormat::Code128},
    {MetadataObjectType::interleaved2of5Code, "org.ansi.Interleaved2of5", ZXing::BarcodeFormat::ITF},
    {MetadataObjectType::itf14Code, "org.gs1.ITF14", ZXing::BarcodeFormat::ITF},
    {MetadataObjectType::codabarCode, "org.iso.Codabar", ZXing::BarcodeFormat::Codabar},
    {MetadataObjectType::gs1DataBarCode, "org.gs1.GS1DataBar", ZXing::BarcodeFormat::DataBar},
    {MetadataObjectType::gs1DataBarExpandedCode, "org.gs1.GS1DataBarExpanded", ZXing::BarcodeFormat::DataBarExpanded},
};

bool wants(const std::vector<MetadataObjectType>& types, MetadataObjectType type) {
    return std::ranges::find(types, type) != types.end();
}

// The platform's type of a code the reader found, when the caller asked for it. UPC-A is reported as EAN-13 with a
// leading zero, and ITF of 14 digits as ITF-14 when that was asked for.
std::optional<MetadataObjectType> reportedType(ZXing::BarcodeFormat format, std::string& text,
                                               const std::vector<MetadataObjectType>& types) {
    // The table has no UPC-A row, so the format is changed before the search. The text changes
    // with it, in the caller's string: the 12 digits 012345678905 become the 13 digits
    // 0012345678905.
    if (format == ZXing::BarcodeFormat::UPCA) {
        text.insert(text.begin(), '0');
        format = ZXing::BarcodeFormat::EAN13;
    }
    if (format == ZXing::BarcodeFormat::ITF) {
        // ITF-14 wins when both ITF types are wanted. With 14 digits and just the interleaved type
        // wanted, the code is reported as that; with 12 digits and just ITF-14 wanted, it is
        // dropped, although the scan looked for it.
        if (text.size() == 14 && wants(types, MetadataObjectType::itf14Code)) {
            return MetadataObjectType::itf14Code;
        }
        return wants(types, MetadataObjectType::interleaved2of5Code)
                   ? std::optional(MetadataObjectType::interleaved2of5Code)
                   : std::nullopt;
    }
    for (const auto& entry : typeTable) {
        if (entry.format == format) {
            return wants(types, entry.type) ? std::optional(entry.type) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::string_view metadataObjectTypeName(MetadataObjectType type) {
    for (const auto& entry : typeTable) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    // A type without a row gives an empty view. The names are literals, so the views returned
    // above stay valid for the whole run.
    return {};
}

std::vector<std::shared_ptr<MetadataObject>> detail::readCodes(const ui::Bitmap& bitmap,
                                                               const std::vector<MetadataObjectType>& types,
                                                               dispatch::Clock::TimePoint time) {
    ZXing::BarcodeFormats formats;
    for (const auto& entry : typeTable) {
        if (wants(types, entry.type)) {
            formats |= entry.format;
        }
    }
    // UPC-A has no type of its own, so the loop above cannot add it; reportedType turns such
    // results into EAN-13.
    if (wants(types, MetadataObjectType::ean13Code)) {
        formats |= ZXing::BarcodeFormat::UPCA;
    }
    std::vector<std::shared_ptr<MetadataObject>> found;
    // ZXing takes an empty format set to mean all formats, so a call that wants no types must stop
    // here rather than pay for a scan whose results would all be turned down.
    if (formats.empty() || bitmap.width() <= 0 || bitmap.height() <= 0) {
        return found;
    }
    // cairo keeps pixels as native-endian 32-bit words: BGRA bytes here.
    ZXing::ImageView image(cairo_image_surface_get_data(bitmap.surface()), bitmap.width(), bitmap.height(),
                           ZXing::ImageFormat::BGRX, cairo_image_surface_get_stride(bitmap.surface()));
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    // Frames come in the camera's own landscape orientation, so a bar code that looks level to the
    // user can stand on its side here.
    hints.setTryRotate(true);
    // ZXing's detectors index past the picture on some inputs and throw (std::out_of_range from the Aztec
    // detector on a few pixels of noise): for a frame of the camera that is a frame without a code.
    ZXing::Results results;
    try {
        results = ZXing::ReadBarcodes(image, hints);
    } catch (const std::exception&) {
        return found;
    }
    const double width = bitmap.width(), height = bitmap.height();
    for (const auto& result : results) {
        if (!result.isValid()) {
            continue;
        }
        std::string text = result.text();
        // Has to run before the text is handed on, as it may put a zero in front of it.
        auto type = reportedType(result.format(), text, types);
        if (!type) {
            continue;
        }
        std::vector<ui::Point> corners;
        // Each bound starts at the opposite end of the 0 to 1 range, so the first corner replaces
        // it. In a picture 1280 wide, corners at x 320 and 640 become 0.25 and 0.5, which gives
        // bounds 0.25 wide starting at 0.25.
        double minX = 1, minY = 1, maxX = 0, maxY = 0;
        for (const auto& corner : result.position()) {
            ui::Point point{corner.x / width, corner.y / height};
            corners.push_back(point);
            minX = std::min(minX, point.x);
            minY = std::min(minY, point.y);
            maxX = std::max(maxX, point.x);
            maxY = std::max(maxY, point.y);
        }
        ui::Rect bounds = corners.empty() ? ui::Rect() : ui::Rect(minX, minY, maxX - minX, maxY - minY);
        found.push_back(std::make_shared<MetadataMachineReadableCodeObject>(*type, bounds, time, std::move(text),
                                                                            std::move(corners)));
    }
    return found;
}

std::shared_ptr<ui::Image> codePicture(MetadataObjectType type, const std::string& text, int width, int height) {
    auto entry = std::ranges::find(typeTable, type, &TypeEntry::type);
    if (entry == std::end(typeTable) || width <= 0 || height <= 0) {
        return nullptr;
    }
    ZXing::BitMatrix matrix;
    try {
        // Throws when the text does not fit the format, and also for formats ZXing's writer cannot
        // draw; both come back as no picture.
        matrix = ZXing::MultiFormatWriter(entry->format).setMargin(10).encode(text, width, height);
    } catch (const std::exception&) {
        return nullptr;
    }
    // Filled with 255, the buffer starts as opaque white, so the loop below has to touch only the
    // dark points and can leave alpha alone. The sizes are widened before multiplying so that the
    // product does not overflow an int.
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4, 255);
    // The matrix need not have the size asked for; the smaller of the two keeps both the matrix
    // reads and the buffer writes in range.
    for (int y = 0; y < std::min(height, matrix.height()); ++y) {
        for (int x = 0; x < std::min(width, matrix.width()); ++x) {
            if (matrix.get(x, y)) {
                // Four bytes a pixel, row by row: at width 200, the point x 3, y 2 starts at byte
                // (2 * 200 + 3) * 4 = 1612.
                auto* pixel = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
                pixel[0] = pixel[1] = pixel[2] = 0;
            }
        }
    }
    auto bitmap = ui::Bitmap::fromRGBA(width, height, rgba.data(), std::size_t(width) * 4);
    return bitmap ? ui::Image::create(*bitmap) : nullptr;
}

} // namespace media
