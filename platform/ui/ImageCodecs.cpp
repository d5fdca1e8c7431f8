/*
 * Turns PNG, JPEG and HEIF bytes into bitmaps, and bitmaps into PNG or JPEG bytes, through cairo,
 * libjpeg and libheif. The signature tests stand apart from the decoders, which do not call them,
 * so picking a decoder is left to the caller. The decoders hold the sizes named in the headers
 * against one common limit before any pixels are decoded. HEIF needs a further pass, in which a
 * small box parser walks the container to find the canvases of composed items. Nothing is kept
 * between calls.
 */
#include "ui/ImageCodecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libheif/heif.h>
#include <utility>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace ui::detail {

namespace {

struct ReadCursor {
    const fnd::Data* data;
    // Stays within the data's size, because readFromData advances it only after its length check;
    // the subtraction in that check relies on this.
    std::size_t offset = 0;
};

// Called by cairo for the next bytes of the PNG. It delivers the full length or fails without
// moving the cursor, since cairo has no way to accept a shorter read.
cairo_status_t readFromData(void* closure, unsigned char* out, unsigned int length) {
    auto* cursor = static_cast<ReadCursor*>(closure);
    if (cursor->data->size() - cursor->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(out, cursor->data->data() + cursor->offset, length);
    cursor->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Called by cairo with each finished piece of the PNG, in order, so appending builds the whole
// file.
cairo_status_t writeToData(void* closure, const unsigned char* in, unsigned int length) {
    auto* out = static_cast<fnd::Data*>(closure);
    out->insert(out->end(), in, in + length);
    return CAIRO_STATUS_SUCCESS;
}

// libjpeg reports fatal errors by calling error_exit, which must not return: jump back to the caller's setjmp.
struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and jpegErrorExit
    // casts that pointer to the whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The setjmp that filled the jump buffer must belong to a function still running, so both users
// call setjmp before their first libjpeg call that can fail.
void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Takes the place of libjpeg's message output. Warnings about damage that libjpeg can work around
// are dropped here, so such a file still decodes; only fatal errors reach jpegErrorExit.
void jpegSilence(j_common_ptr, int) {}

// Decoded pixels take four bytes each, so a few header bytes must not ask for gigabytes. The sides are cairo's own
// limit; the count is well above any camera's photo.
bool decodableSize(std::uint64_t width, std::uint64_t height) {
    // At four bytes each, 2^26 pixels come to 256 MiB. For example, 8192 x 8192 is exactly the
    // limit and passes, while 8193 x 8192 does not. The sides are tested first, so the product
    // cannot overflow. Zero sides pass, as this is only an upper bound.
    constexpr std::uint64_t maximumSide = 32767;
    constexpr std::uint64_t maximumPixels = std::uint64_t{1} << 26;
    return width <= maximumSide && height <= maximumSide && width * height <= maximumPixels;
}

// Each byte is widened before its shift, as shifting a promoted int by 24 could reach the sign
// bit. The bytes 00 00 02 80 give 640.
std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Big-endian fields of an ISO media file, read in order; a read past the end leaves the reader failed.
class FieldReader {
public:
    // Borrows the bytes, which must outlive the reader.
    FieldReader(const std::uint8_t* begin, std::size_t size) : at_(begin), end_(begin + size) {}

    // Takes up to eight bytes, the most the result can hold: 00 00 01 00 read as four bytes gives
    // 256. A read of zero bytes returns 0 and consumes nothing, which itemLocations relies on for
    // fields declared to have no width.
    std::uint64_t read(std::size_t bytes) {
        if (bytes > 8 || left() < bytes) {
            failed_ = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | *at_++;
        }
        return value;
    }
    // Compares in 64 bits before moving, so a huge length from the file cannot carry the position
    // past the end.
    void skip(std::uint64_t bytes) {
        if (left() < bytes) {
            failed_ = true;
            return;
        }
        at_ += bytes;
    }
    // Reports 0 after a failure, which makes every later read or skip of at least one byte fail
    // too. Callers can therefore read a run of fields and check failed() once at the end.
    std::size_t left() const { return failed_ ? 0 : static_cast<std::size_t>(end_ - at_); }
    const std::uint8_t* position() const { return at_; }
    bool failed() const { return failed_; }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    bool failed_ = false;
};

// Takes four letters and the terminator, and packs them as a four-byte read would: "meta" becomes
// 0x6d657461. Going through uint8_t keeps a signed char from spreading its sign bit.
constexpr std::uint32_t fourCC(const char (&name)[5]) {
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

struct Box {
    std::uint32_t type;
    // Points into the bytes that were parsed, which must outlive the box; the size below leaves
    // out the header.
    const std::uint8_t* body;
    std::size_t size;
};

// The boxes laid one after another in the bytes, up to the first that does not fit.
std::vector<Box> boxesIn(const std::uint8_t* begin, std::size_t size) {
    std::vector<Box> boxes;
    FieldReader reader(begin, size);
    while (reader.left() >= 8) {
        const std::uint8_t* start = reader.position();
        std::uint64_t length = reader.read(4);
        auto type = static_cast<std::uint32_t>(reader.read(4));
        // A length of 1 means the real one follows the type in eight bytes, making the header 16
        // bytes long instead of 8. A length of 0 means the box runs to the end of the enclosing
        // bytes.
        if (length == 1) {
            length = reader.read(8);
        } else if (length == 0) {
            length = static_cast<std::uint64_t>(reader.position() - start) + reader.left();
        }
        auto header = static_cast<std::uint64_t>(reader.position() - start);
        // The length counts the header too, so one below the header size is malformed and would
        // wrap in the subtraction. With a length of 24 and an 8-byte header, 16 body bytes must
        // remain. The boxes found before a bad one are still returned.
        if (reader.failed() || length < header || length - header > reader.left()) {
            break;
        }
        boxes.push_back({type, reader.position(), static_cast<std::size_t>(length - header)});
        reader.skip(length - header);
    }
    return boxes;
}

// The children of a box whose body starts with a version and flags.
std::vector<Box> fullBoxChildren(const Box& box, std::size_t fieldsBeforeChildren = 0) {
    // One byte of version and three of flags, then whatever fields the caller says stand before
    // the first child, such as an entry count. A body too short for these yields no children.
    std::size_t skipped = 4 + fieldsBeforeChildren;
    return box.size < skipped ? std::vector<Box>{} : boxesIn(box.body + skipped, box.size - skipped);
}

struct ItemExtents {
    std::uint32_t item;
    // Where the extents' offsets count from: 0 is the file, 1 the body of the idat box. itemPrefix
    // gathers nothing for other values.
    int constructionMethod;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents; // offset, length (0: to the end)
};

// Reads the item location table, whose field widths depend on its version and on widths it
// declares itself. An item cut off by the end of the box is dropped, and those before it are kept.
std::vector<ItemExtents> itemLocations(const Box& iloc) {
    std::vector<ItemExtents> items;
    FieldReader reader(iloc.body, iloc.size);
    auto version = reader.read(1);
    reader.skip(3);
    auto sizes = reader.read(2);
    // Each width is four bits of the 16-bit value: 0x4440 gives four bytes each for offset, length
    // and base offset. The lowest four bits are the index width, which version 0 does not use.
    std::size_t offsetSize = (sizes >> 12) & 0xf, lengthSize = (sizes >> 8) & 0xf, baseOffsetSize = (sizes >> 4) & 0xf;
    std::size_t indexSize = version == 0 ? 0 : sizes & 0xf;
    auto count = reader.read(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && !reader.failed(); ++i) {
        ItemExtents item{static_cast<std::uint32_t>(reader.read(version < 2 ? 2 : 4)), 0, {}};
        if (version != 0) {
            item.constructionMethod = static_cast<int>(reader.read(2) & 0xf);
        }
        reader.skip(2); // data reference index
        auto base = reader.read(baseOffsetSize);
        auto extentCount = reader.read(2);
        for (std::uint64_t e = 0; e < extentCount && !reader.failed(); ++e) {
            reader.skip(indexSize);
            // Read in a statement of its own, because the order in which the arguments of one call
            // are evaluated is not fixed and the offset comes before the length in the file.
            auto offset = reader.read(offsetSize);
            item.extents.emplace_back(base + offset, reader.read(lengthSize));
        }
        if (!reader.failed()) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

// The first bytes of an item's data, gathered across its extents; short when the extents are.
std::vector<std::uint8_t> itemPrefix(const ItemExtents& item, const fnd::Data& file, const Box* idat,
                                     std::size_t wanted) {
    std::vector<std::uint8_t> prefix;
    // An item stored in idat when there is no such box leaves the source null, and so gives an
    // empty prefix.
    const std::uint8_t* source = item.constructionMethod == 0 ? file.data() : idat ? idat->body : nullptr;
    std::size_t sourceSize = item.constructionMethod == 0 ? file.size() : idat ? idat->size : 0;
    if (item.constructionMethod > 1 || source == nullptr) {
        return prefix;
    }
    for (auto [offset, length] : item.extents) {
        // Testing the offset first keeps sourceSize - offset from wrapping below. An extent
        // starting past the end stops the gathering, leaving the prefix short.
        if (offset >= sourceSize || prefix.size() >= wanted) {
            break;
        }
        std::uint64_t available =
            length == 0 ? sourceSize - offset : std::min<std::uint64_t>(length, sourceSize - offset);
        // With 12 bytes wanted and extents of 5 and 50 bytes, this takes 5 from the first and 7
        // from the second.
        auto take = static_cast<std::size_t>(std::min<std::uint64_t>(available, wanted - prefix.size()));
        prefix.insert(prefix.end(), source + offset, source + offset + take);
    }
    return prefix;
}

// A grid or overlay item names the size of the canvas its tiles are drawn on, and libheif allocates that canvas as
// named, checking only each side: a few bytes could ask for gigabytes. Every such canvas must have a decodable size;
// one whose description cannot be read is refused too.
bool heifCanvasesDecodable(const fnd::Data& data) {
    for (const Box& meta : boxesIn(data.data(), data.size())) {
        if (meta.type != fourCC("meta")) {
            continue;
        }
        auto children = fullBoxChildren(meta);
        // Collected first and checked after the loop, because the item list, the locations and
        // idat may come in any order within the meta box.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> derivedItems; // item, type
        const Box* idat = nullptr;
        std::vector<ItemExtents> locations;
        for (const Box& child : children) {
            if (child.type == fourCC("idat") && idat == nullptr) {
                idat = &child;
            } else if (child.type == fourCC("iloc")) {
                auto found = itemLocations(child);
                locations.insert(locations.end(), found.begin(), found.end());
            } else if (child.type == fourCC("iinf") && child.size >= 4) {
                // The entry count ahead of the children takes two bytes in version 0 and four in
                // later ones. The size test above makes body[0] readable.
                for (const Box& infe : fullBoxChildren(child, child.body[0] == 0 ? 2 : 4)) {
                    FieldReader reader(infe.body, infe.size);
                    auto version = reader.read(1);
                    reader.skip(3);
                    // Entries before version 2 do not carry the four-letter item type looked for
                    // here.
                    if (version < 2) {
                        continue;
                    }
                    auto item = static_cast<std::uint32_t>(reader.read(version == 2 ? 2 : 4));
                    reader.skip(2); // protection index
                    auto type = static_cast<std::uint32_t>(reader.read(4));
                    if (!reader.failed() && (type == fourCC("grid") || type == fourCC("iovl"))) {
                        derivedItems.emplace_back(item, type);
                    }
                }
            }
        }
        for (auto [item, type] : derivedItems) {
            for (const ItemExtents& location : locations) {
                if (location.item != item) {
                    continue;
                }
                // A grid: version, flags, rows and columns less one; an overlay: version, flags, four fill values.
                // Then the canvas's width and height, in two bytes each, or four when the flags say so.
                std::size_t before = type == fourCC("grid") ? 4 : 10;
                // Eight more bytes cover two four-byte sides. With two-byte sides four are enough,
                // so a shorter prefix can still be read in full.
                auto prefix = itemPrefix(location, data, idat, before + 8);
                FieldReader reader(prefix.data(), prefix.size());
                reader.skip(1);
                std::size_t fieldSize = (reader.read(1) & 1) != 0 ? 4 : 2;
                // Version and flags have been read, so what remains ahead of the width is 2 bytes
                // for a grid and 8 for an overlay. A grid with the two-byte sides 0x1000 and
                // 0x0c00 then gives 4096 x 3072, which passes.
                reader.skip(before - 2);
                auto width = reader.read(fieldSize);
                auto height = reader.read(fieldSize);
                // An empty or short prefix shows up here as a failed reader, so an item whose
                // extents cannot be followed is refused like an oversized one.
                if (reader.failed() || !decodableSize(width, height)) {
                    return false;
                }
            }
        }
    }
    return true;
}

} // namespace

bool looksLikePng(const fnd::Data& data) {
    // Written as single characters so that there is no terminator and sizeof gives the signature's
    // eight bytes.
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data.size() >= sizeof signature && std::memcmp(data.data(), signature, sizeof signature) == 0;
}

bool looksLikeJpeg(const fnd::Data& data) {
    return data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

// libheif needs the first 12 bytes to judge the file type, which it reads from the brand in the
// leading box.
bool looksLikeHeif(const fnd::Data& data) {
    return data.size() >= 12 &&
           heif_check_filetype(data.data(), static_cast<int>(data.size())) == heif_filetype_yes_supported;
}

// Checks the size in the raw header before cairo sees the data, as cairo would allocate the
// surface while decoding. The type stands at byte 12, after 8 of signature and 4 of length, so the
// width is at 16 and the height at 20.
std::optional<Bitmap> decodePng(const fnd::Data& data) {
    // The header chunk comes first: its width and height follow the signature, the length and the type.
    if (data.size() >= 24 && std::memcmp(data.data() + 12, "IHDR", 4) == 0 &&
        !decodableSize(bigEndian32(data.data() + 16), bigEndian32(data.data() + 20))) {
        return std::nullopt;
    }
    ReadCursor cursor{&data};
    // cairo signals a failed decode through the status of the surface it returns, not with a null
    // pointer.
    return Bitmap::adopt(cairo_image_surface_create_from_png_stream(readFromData, &cursor));
}

std::optional<fnd::Data> encodePng(const Bitmap& bitmap) {
    fnd::Data out;
    if (cairo_surface_write_to_png_stream(bitmap.surface(), writeToData, &out) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return out;
}

std::optional<Bitmap> decodeJpeg(const fnd::Data& data) {
    // Zeroed so that jpeg_destroy_decompress has no stray pointers to follow if creation itself
    // fails and jumps.
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
    // Declared ahead of setjmp, because a longjmp must not pass over the destructor of a C++
    // object created after it.
    std::vector<std::uint8_t> rgba;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // Has to stand between reading the header, which fills in the sizes, and
    // jpeg_start_decompress, which allocates working memory for them.
    if (!decodableSize(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    // A libjpeg-turbo extension that writes four bytes per pixel with the alpha filled in as
    // opaque. It must be set after jpeg_read_header, which chooses a default output format.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    rgba.resize(stride * info.output_height);
    // libjpeg advances output_scanline itself as rows are delivered, so it serves as both the loop
    // counter and the row index.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgba.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    int width = static_cast<int>(info.output_width);
    int height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return Bitmap::fromRGBA(width, height, rgba.data(), stride);
}

std::optional<fnd::Data> encodeJpeg(const Bitmap& bitmap, int quality) {
    // Premultiplied colour is the colour over black, which is what a format without alpha keeps.
    const int width = bitmap.width();
    const int height = bitmap.height();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(height));
    const unsigned char* pixels = cairo_image_surface_get_data(bitmap.surface());
    const int stride = cairo_image_surface_get_stride(bitmap.surface());
    for (int y = 0; y < height; ++y) {
        // Rows are found by cairo's stride, which may exceed four bytes per pixel, while rgb is
        // packed tightly. Each pixel is a native 32-bit value with alpha on top: half-opaque red,
        // 0x80800000, is written as 128, 0, 0.
        const auto* in = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<std::uint8_t>(in[x] >> 16);
            *out++ = static_cast<std::uint8_t>(in[x] >> 8);
            *out++ = static_cast<std::uint8_t>(in[x]);
        }
    }

    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    error.manager.emit_message = jpegSilence;
    // Starting from null makes jpeg_mem_dest allocate the buffer with malloc and grow it as
    // needed; it then belongs to this function, hence std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and must precede jpeg_set_quality, since it resets
    // the quality to libjpeg's default.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + rowBytes * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out what is still pending and stores the final buffer address and size, so neither
    // may be used before this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    fnd::Data out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Decodes the primary image only. The context reads straight from the caller's data without
// copying it, so the data must stay unchanged until the function returns.
std::optional<Bitmap> decodeHeif(const fnd::Data& data) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context || heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr).code !=
                        heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                    heif_image_handle_release);
    if (!decodableSize(static_cast<std::uint64_t>(std::max(heif_image_handle_get_width(handle.get()), 0)),
                       static_cast<std::uint64_t>(std::max(heif_image_handle_get_height(handle.get()), 0)))) {
        return std::nullopt;
    }
    // The test above covers just the size the primary image declares; this one covers the canvases
    // of grid and overlay items. Both must come before heif_decode_image, which allocates them.
    if (!heifCanvasesDecodable(data)) {
        return std::nullopt;
    }
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok) {
        return std::nullopt;
    }
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || stride <= 0) {
        return std::nullopt;
    }
    // The stride is passed along because libheif may pad its rows beyond four bytes per pixel.
    return Bitmap::fromRGBA(heif_image_get_width(image.get(), heif_channel_interleaved),
                            heif_image_get_height(image.get(), heif_channel_interleaved), pixels,
                            static_cast<std::size_t>(stride));
}

} // namespace ui::detail
