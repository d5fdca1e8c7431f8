/*
 * Makes symbol and plain-colour images, and resizes existing ones by redrawing them. The resizing
 * functions go through drawn(), which covers the whole target size, and differ in how they work
 * out that size. Sizes are in points, and the format's scale decides how many pixels they become.
 * Only the byte-budget function accepts a null image; the others that take one dereference it at
 * once.
 */
#include "Components/ImageHelpers.h"

#include "ui/GraphicsContext.h"
#include "ui/SymbolConfiguration.h"

#include <algorithm>

namespace brivant {

namespace {

// Fills the rectangle whatever its proportions, so a caller that wants them kept must pass a size
// with the image's own ratio.
std::shared_ptr<ui::Image> drawn(const ui::Image& image, ui::Size size, const ui::GraphicsImageRendererFormat& format) {
    ui::GraphicsImageRenderer renderer(size, format);
    return renderer.image(
        [&](ui::GraphicsContext& context) { image.draw(context, ui::Rect(0, 0, size.width, size.height)); });
}

} // namespace

std::shared_ptr<ui::Image> largeTitleSymbol(const std::string& name) {
    return ui::Image::systemNamed(name, ui::SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle));
}

std::shared_ptr<ui::Image> coloredImage(ui::Size size, const ui::Color& color) {
    ui::GraphicsImageRenderer renderer(size);
    return renderer.image([&](ui::GraphicsContext& context) {
        context.setFillColor(color);
        context.fill(ui::Rect(0, 0, size.width, size.height));
    });
}

std::shared_ptr<ui::Image> resizedToNumberOfBytes(const std::shared_ptr<ui::Image>& image, std::size_t bytes,
                                                  const ui::GraphicsImageRendererFormat& format) {
    if (!image) {
        return nullptr;
    }
    auto png = image->pngData();
    if (!png) {
        return nullptr;
    }
    // An image already within the budget comes back as the same object, not redrawn in `format`.
    if (png->size() <= bytes) {
        return image;
    }
    std::shared_ptr<ui::Image> current = image;
    // A scale of zero or less counts as 1 in the pixel check below; the renderer still gets the
    // format as passed.
    double scale = format.scale > 0 ? format.scale : 1;
    // The exact size of each pass: the renderer rounds a copy up to whole pixels, and shrinking a rounded size
    // again can stall (three pixels at 0.75 are three pixels again).
    ui::Size size = image->size();
    // A 100 by 80 image is tried at 75 by 60, then at 56.25 by 45, and so on. Each copy is drawn
    // from the previous copy, not from the original, so resampling losses add up over the passes.
    while (true) {
        size = {size.width * 0.75, size.height * 0.75};
        // Below a pixel the renderer would still make one, and the loop would never end.
        if (size.width * scale < 1 || size.height * scale < 1) {
            return nullptr;
        }
        current = drawn(*current, size, format);
        png = current ? current->pngData() : std::nullopt;
        if (!png) {
            return nullptr;
        }
        if (png->size() <= bytes) {
            return current;
        }
    }
}

std::shared_ptr<ui::Image> scaledAndCroppedToSquare(const std::shared_ptr<ui::Image>& image, double length) {
    ui::Size size = image->size();
    // Measured against the shorter side so that the longer one still covers the square: 400 by 200
    // with a length of 100 gives 0.5, so a copy of 200 by 100.
    double ratio = length / std::min(size.width, size.height);
    ui::GraphicsImageRendererFormat format;
    format.scale = image->scale();
    auto scaled = resizedWithRatio(image, ratio, format);
    const ui::Bitmap& bitmap = scaled->bitmap();
    double pixelWidth = bitmap.width(), pixelHeight = bitmap.height();
    // The cut is in bitmap pixels, while the scaling was in points. At scale 2 a 200 by 100 copy
    // has 400 by 200 pixels, so the cut starts at (150, 50) and takes 100 by 100 pixels.
    auto cut = bitmap.cropped(ui::Rect((pixelWidth - length) / 2, (pixelHeight - length) / 2, length, length));
    if (!cut) {
        return scaled;
    }
    return ui::Image::create(std::move(*cut), image->scale(), image->orientation());
}

std::shared_ptr<ui::Image> resized(const std::shared_ptr<ui::Image>& image, ui::Size size, bool preservingAspectRatio,
                                   const ui::GraphicsImageRendererFormat& format) {
    if (preservingAspectRatio) {
        ui::Size own = image->size();
        // The smaller ratio wins so that neither side exceeds the box: 400 by 200 into 100 by 100
        // gives min(0.25, 0.5), so 100 by 50. An image smaller than the box is enlarged by the
        // same rule.
        double ratio = std::min(size.width / own.width, size.height / own.height);
        size = {own.width * ratio, own.height * ratio};
    }
    return drawn(*image, size, format);
}

std::shared_ptr<ui::Image> resizedWithRatio(const std::shared_ptr<ui::Image>& image, double ratio,
                                            const ui::GraphicsImageRendererFormat& format) {
    ui::Size own = image->size();
    return drawn(*image, {own.width * ratio, own.height * ratio}, format);
}

} // namespace brivant
