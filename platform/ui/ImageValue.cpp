/*
 * Lets images be compared, hashed, described and archived as platform values. Equality and hashing
 * have to agree, and decode reverses what encode writes under the same three keys.
 */
#include "ui/ImageValue.h"

#include <fmt/format.h>

namespace fnd {

namespace {
// A shared surface settles it without reading pixels. Otherwise the sizes must match first, which
// also keeps every coordinate of the loop inside both bitmaps.
bool sameBitmaps(const ui::Bitmap& a, const ui::Bitmap& b) {
    if (a.surface() == b.surface()) {
        return true;
    }
    if (a.width() != b.width() || a.height() != b.height()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!(a.pixel(x, y) == b.pixel(x, y))) {
                return false;
            }
        }
    }
    return true;
}
} // namespace

// Two nulls are equal; a null and an image are not.
bool ValueTraits<std::shared_ptr<ui::Image>>::equal(const std::shared_ptr<ui::Image>& a,
                                                    const std::shared_ptr<ui::Image>& b) {
    if (a == b) {
        return true;
    }
    return a && b && a->scale() == b->scale() && a->orientation() == b->orientation() &&
           sameBitmaps(a->bitmap(), b->bitmap());
}

// Uses only the size in pixels and the scale, so equal images hash alike without a pass over the
// pixels: 100 x 50 gives 3150 plus the scale's hash. Images differing only in content or
// orientation collide, and equal tells them apart.
std::size_t ValueTraits<std::shared_ptr<ui::Image>>::hash(const std::shared_ptr<ui::Image>& value) {
    if (!value) {
        return 0;
    }
    return std::size_t(value->bitmap().width()) * 31 + std::size_t(value->bitmap().height()) +
           detail::hashDouble(value->scale());
}

std::string ValueTraits<std::shared_ptr<ui::Image>>::description(const std::shared_ptr<ui::Image>& value) {
    auto size = value->size();
    return fmt::format("<Image: {{{:g}, {:g}}} @{:g}x>", size.width, size.height, value->scale());
}

void ValueTraits<std::shared_ptr<ui::Image>>::encode(const std::shared_ptr<ui::Image>& value, KeyedArchiver& coder) {
    if (auto png = value->pngData()) {
        coder.encodeBytes("bitmap", *png);
    }
    coder.encodeDouble("scale", value->scale());
    // Stored as the enum's number, so reordering the orientations would change the meaning of
    // existing archives.
    coder.encodeInteger("orientation", static_cast<std::int64_t>(value->orientation()));
}

std::optional<std::shared_ptr<ui::Image>> ValueTraits<std::shared_ptr<ui::Image>>::decode(KeyedUnarchiver& coder) {
    auto png = coder.decodeBytes("bitmap");
    double scale = coder.decodeDouble("scale");
    auto orientation = coder.decodeInteger("orientation");
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!png || !(scale > 0) || orientation < 0 ||
        orientation > static_cast<std::int64_t>(ui::Image::Orientation::rightMirrored)) {
        return std::nullopt;
    }
    auto decoded = ui::Image::fromData(*png);
    if (!decoded) {
        return std::nullopt;
    }
    // Only the pixels are taken from the decoded image; the archived scale and orientation replace
    // its own.
    return ui::Image::create(decoded->bitmap(), scale, static_cast<ui::Image::Orientation>(orientation));
}

} // namespace fnd
