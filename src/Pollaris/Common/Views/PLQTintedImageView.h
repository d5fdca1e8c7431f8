#pragma once

#include "ui/ImageView.h"

#include <memory>
#include <optional>

namespace pollaris {

// Shows its image drawn in its own tint colour, drawn again when the tint, the window or the tint setting changes.
// Template images are always tinted, automatic ones only with `shouldApplyTint`, original ones never. Without a
// window it shows what it showed before (nothing at first). `image()` is the displayed, tinted image.
class PLQTintedImageView : public fnd::Subclass<PLQTintedImageView, ui::ImageView> {
public:
    static void describe(fnd::ClassBuilder<PLQTintedImageView>& builder) { builder.name("PLQTintedImageView"); }
    static std::shared_ptr<PLQTintedImageView> create(std::shared_ptr<ui::Image> image = nullptr);
    using Subclass::Subclass;

    const std::shared_ptr<ui::Image>& originalImage() const { return originalImage_; }
    const std::shared_ptr<ui::Image>& tintedImage() const { return tintedImage_; }
    const std::optional<ui::Color>& appliedTintColor() const { return appliedTintColor_; }
    double appliedScaleFactor() const { return appliedScaleFactor_; }

    bool shouldApplyTint() const { return shouldApplyTint_; }
    void setShouldApplyTint(bool shouldApplyTint);
    // Takes effect at the next tinting.
    bool enableTintedImageCaching() const { return enableTintedImageCaching_; }
    void setEnableTintedImageCaching(bool enable) { enableTintedImageCaching_ = enable; }

    void setImage(std::shared_ptr<ui::Image> image) override;
    void tintColorDidChange() override;
    void didMoveToWindow() override;

    std::shared_ptr<ui::Image> imageByTintingImage(const std::shared_ptr<ui::Image>& image);

private:
    std::shared_ptr<ui::Image> originalImage_;
    std::shared_ptr<ui::Image> tintedImage_;
    std::shared_ptr<ui::Image> tintedSource_;
    std::optional<ui::Color> appliedTintColor_;
    double appliedScaleFactor_ = 0;
    bool shouldApplyTint_ = false;
    bool enableTintedImageCaching_ = false;
};

} // namespace pollaris
