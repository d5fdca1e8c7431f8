#pragma once

#include "ui/Image.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace ui {

// Shows an image fitted by its content mode: the highlighted image while highlighted (when it has one), the
// current frame while animating. Template images (and symbols, unless drawn as original) are painted in the tint
// colour. Its intrinsic size is the image's. Not interactive by default.
class ImageView : public fnd::Subclass<ImageView, View> {
public:
    static void describe(fnd::ClassBuilder<ImageView>& builder) { builder.name("ImageView"); }
    static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image = nullptr,
                                             std::shared_ptr<Image> highlightedImage = nullptr);
    ImageView();
    explicit ImageView(const Rect& frame);

    const std::shared_ptr<Image>& image() const { return image_; }
    virtual void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // Frames shown in turn over the duration (0: a thirtieth of a second each) while animating, on the dispatch
    // clock; a repeat count of 0 repeats for ever.
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // The image drawn now (a template one already painted in the tint).
    const std::shared_ptr<Image>& displayedImage() const { return shown_; }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    void tintColorDidChange() override;
    void traitCollectionDidChange(const TraitCollection& previous) override;
    std::string debugDetails() const override;

private:
    std::shared_ptr<Image> currentImage() const;
    void refresh();
    void scheduleFrame(std::uint64_t generation);

    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<Image>> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    std::size_t frame_ = 0;
    std::size_t framesShown_ = 0;
    std::uint64_t generation_ = 0;
    std::shared_ptr<Image> shown_;
};

// The image painted in a colour wherever it is opaque (what a template image shows).
std::shared_ptr<Image> tintedImage(const Image& image, const Color& color);

// Whether an image is drawn in the tint colour: template images, and symbols unless they are set as original.
bool drawsAsTemplate(const Image& image);

} // namespace ui
