/*
 * Paints a bitmap in one tint and remembers the result, so that a repeated request for the same
 * image object, tint and scale costs a lookup instead of a drawing. A lookup builds a key, and
 * only a miss reaches the drawing function. The static entry point fills the same shared cache
 * that the other callers read.
 */
#include "Pollaris/Common/Views/PLQTintedImageCache.h"

#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"

#include <cmath>
#include <functional>

namespace pollaris {

std::shared_ptr<ui::Image> PLQImageByTintingImage(const std::shared_ptr<ui::Image>& image,
                                                  const std::optional<ui::Color>& tintColor, double scale) {
    // Written as a negation so that a NaN scale is refused too.
    if (!image || !tintColor || !(scale > 0)) {
        return nullptr;
    }
    ui::Size size = image->size();
    ui::GraphicsImageRenderer renderer(size, {.scale = scale, .opaque = false});
    ui::Rect rect(0, 0, size.width, size.height);
    return renderer.image([&](ui::GraphicsContext& context) {
        context.setBlendMode(ui::BlendMode::normal);
        context.setAlpha(1);
        // The layer starts out transparent, so the source-atop fill below sees only the paint of
        // this image.
        context.beginTransparencyLayer();
        context.setFillColor(*tintColor);
        context.drawImage(*image, rect);
        // Source-atop keeps the alpha already in the layer: under an opaque red tint, a pixel of
        // alpha 0.5 becomes red at alpha 0.5, and an empty pixel stays empty.
        context.setBlendMode(ui::BlendMode::sourceAtop);
        context.fill(rect);
        context.endTransparencyLayer();
    });
}

bool PLQTintedImageCacheKey::operator==(const PLQTintedImageCacheKey& other) const {
    return image_ == other.image_ && tintColor_ == other.tintColor_ && std::abs(scale_ - other.scale_) <= 0.01;
}

std::size_t PLQTintedImageCacheKey::hash() const {
    // The key shares ownership of the image, so its address cannot pass to another image while the
    // entry exists.
    return std::hash<const ui::Image*>()(image_.get());
}

PLQTintedImageCache& PLQTintedImageCache::sharedCache() {
    static PLQTintedImageCache cache; // made once, also against concurrent first use
    return cache;
}

std::shared_ptr<ui::Image> PLQTintedImageCache::tintedImageForImage(const std::shared_ptr<ui::Image>& image,
                                                                    const std::optional<ui::Color>& tintColor,
                                                                    double scale) {
    PLQTintedImageCacheKey key(image, tintColor, scale);
    if (auto cached = objectForKey(key)) {
        return *cached;
    }
    auto tinted = PLQImageByTintingImage(image, tintColor, scale);
    // A failure is not stored, so the next request tries again.
    if (tinted) {
        setObject(key, tinted);
    }
    return tinted;
}

void PLQTintedImageCache::cacheImage(const std::shared_ptr<ui::Image>& image, const std::optional<ui::Color>& tintColor,
                                     double scale) {
    (void)sharedCache().tintedImageForImage(image, tintColor, scale);
}

} // namespace pollaris
