/*
 * Keeps the image it was given apart from the one it displays. Setting an image stores the
 * original and hands the base view the result of the tinting step; a change of tint, window or
 * tint setting sends the stored original through the same path, so a tint is never laid over an
 * already tinted image. The tinting step remembers its last source, colour and scale to avoid
 * repeated work.
 */
#include "Pollaris/Common/Views/PLQTintedImageView.h"

#include "Pollaris/Common/Views/PLQTintedImageCache.h"

#include <cmath>
#include <vector>

namespace pollaris {

std::shared_ptr<PLQTintedImageView> PLQTintedImageView::create(std::shared_ptr<ui::Image> image) {
    auto view = std::make_shared<PLQTintedImageView>();
    if (image) {
        view->setImage(std::move(image));
    }
    return view;
}

void PLQTintedImageView::setShouldApplyTint(bool shouldApplyTint) {
    shouldApplyTint_ = shouldApplyTint;
    setImage(originalImage_);
}

void PLQTintedImageView::setImage(std::shared_ptr<ui::Image> image) {
    originalImage_ = image;
    // The base setter is named explicitly, because the override would call itself.
    ImageView::setImage(imageByTintingImage(image));
}

void PLQTintedImageView::tintColorDidChange() {
    ImageView::tintColorDidChange();
    setImage(originalImage_);
}

void PLQTintedImageView::didMoveToWindow() {
    ImageView::didMoveToWindow();
    setImage(originalImage_);
}

std::shared_ptr<ui::Image> PLQTintedImageView::imageByTintingImage(const std::shared_ptr<ui::Image>& image) {
    if (!image) {
        return nullptr;
    }
    auto mode = image->renderingMode();
    if (mode == ui::Image::RenderingMode::alwaysOriginal ||
        (mode == ui::Image::RenderingMode::automatic && !shouldApplyTint_)) {
        return image;
    }
    ui::Color tint = tintColor();
    auto shownIn = window();
    double scale = shownIn ? shownIn->traitCollection().displayScale : 0;
    // Without a window the scale is 0 and the previous result stands; moving to a window runs the
    // tinting again.
    if (!(scale > 0)) {
        return tintedImage_;
    }
    // The source is compared by identity, since another image under the same tint and scale needs
    // its own result.
    if (tintedImage_ && tintedSource_ == image && appliedTintColor_ == tint &&
        std::abs(appliedScaleFactor_ - scale) <= 0.01) {
        return tintedImage_;
    }
    appliedTintColor_ = tint;
    appliedScaleFactor_ = scale;
    auto tintOne = [&](const std::shared_ptr<ui::Image>& frame) {
        return enableTintedImageCaching_ ? PLQTintedImageCache::sharedCache().tintedImageForImage(frame, tint, scale)
                                         : PLQImageByTintingImage(frame, tint, scale);
    };
    if (image->images().size() > 1) {
        std::vector<std::shared_ptr<ui::Image>> frames;
        for (const auto& frame : image->images()) {
            // A frame that cannot be tinted is left out, while the duration passed on stays that
            // of the whole image.
            if (auto tinted = tintOne(frame)) {
                frames.push_back(std::move(tinted));
            }
        }
        tintedImage_ = ui::Image::animated(std::move(frames), image->duration());
    } else if (enableTintedImageCaching_) {
        tintedImage_ = tintOne(image);
    } else {
        // No bitmap is drawn here: template mode leaves the colouring to the image view.
        tintedImage_ = image->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate);
    }
    tintedSource_ = image;
    return tintedImage_;
}

} // namespace pollaris
