#pragma once

#include "foundation/Cache.h"
#include "ui/Color.h"
#include "ui/Image.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace pollaris {

// A new image of the image's size at the scale: the tint where the image has paint, with its alpha, transparent
// elsewhere. None without image or colour, for a scale not above 0, or when no bitmap of that size can be made.
std::shared_ptr<ui::Image> PLQImageByTintingImage(const std::shared_ptr<ui::Image>& image,
                                                  const std::optional<ui::Color>& tintColor, double scale);

// What a tinted bitmap is made from. Equal keys have the same image object, equal colours (or none) and scales at
// most 0.01 apart.
class PLQTintedImageCacheKey {
public:
    PLQTintedImageCacheKey(std::shared_ptr<ui::Image> image, std::optional<ui::Color> tintColor, double scale)
        : image_(std::move(image)), tintColor_(std::move(tintColor)), scale_(scale) {}

    const std::shared_ptr<ui::Image>& image() const { return image_; }
    const std::optional<ui::Color>& tintColor() const { return tintColor_; }
    double scale() const { return scale_; }

    bool operator==(const PLQTintedImageCacheKey& other) const;
    // The image alone: scales compared with a tolerance, and colours, cannot be hashed so that equal keys agree.
    std::size_t hash() const;

    struct Hash {
        std::size_t operator()(const PLQTintedImageCacheKey& key) const { return key.hash(); }
    };

private:
    std::shared_ptr<ui::Image> image_;
    std::optional<ui::Color> tintColor_;
    double scale_;
};

// The process-wide cache of tinted bitmaps, without limits; emptied on a memory warning.
class PLQTintedImageCache
    : public fnd::Cache<PLQTintedImageCacheKey, std::shared_ptr<ui::Image>, PLQTintedImageCacheKey::Hash> {
public:
    static PLQTintedImageCache& sharedCache();

    // The cached bitmap for an equal key, else a new one, stored when it could be made.
    std::shared_ptr<ui::Image> tintedImageForImage(const std::shared_ptr<ui::Image>& image,
                                                   const std::optional<ui::Color>& tintColor, double scale);
    // Fills the shared cache ahead of use.
    static void cacheImage(const std::shared_ptr<ui::Image>& image, const std::optional<ui::Color>& tintColor,
                           double scale);
};

} // namespace pollaris
