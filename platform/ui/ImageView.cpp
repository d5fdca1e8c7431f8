/*
 * Shows one image at a time, picked from the animation frames, the highlighted image and the plain
 * one. Setters and animation steps change the state and then call refresh, which works out the
 * image, tints it if it is a template and hands it to the layer. Animation is a chain of clock
 * callbacks on the main queue, each scheduling the next, with a generation number that retires
 * outdated ones.
 */
#include "ui/ImageView.h"

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "ui/GraphicsImageRenderer.h"

#include <fmt/format.h>

namespace ui {

// An explicit mode decides; automatic treats symbols as templates and other images as originals.
bool drawsAsTemplate(const Image& image) {
    switch (image.renderingMode()) {
    case Image::RenderingMode::alwaysTemplate:
        return true;
    case Image::RenderingMode::alwaysOriginal:
        return false;
    case Image::RenderingMode::automatic:
        return image.isSymbolImage();
    }
    return false;
}

std::shared_ptr<Image> tintedImage(const Image& image, const Color& color) {
    GraphicsImageRendererFormat format;
    format.scale = image.scale();
    return GraphicsImageRenderer(image.size(), format).image([&](GraphicsContext& context) {
        Rect all(Point{}, image.size());
        context.drawImage(image, all);
        // Source-atop paints the colour only where the image already has coverage and keeps its
        // alpha, so the result is the image's shape in one colour.
        context.setBlendMode(BlendMode::sourceAtop);
        context.setFillColor(color);
        context.fill(all);
    });
}

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image, std::shared_ptr<Image> highlightedImage) {
    auto view = std::make_shared<ImageView>();
    view->setHighlightedImage(std::move(highlightedImage));
    view->setImage(std::move(image));
    // The frame takes its size from the plain image alone; a highlighted image by itself leaves it
    // empty.
    if (view->image_) {
        view->setFrame(Rect(Point{}, view->image_->size()));
    }
    return view;
}

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : Subclass(frame) {
    setUserInteractionEnabled(false);
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    // Compares pointers, not pixels; setting the same object again skips the layout invalidation
    // and the redraw.
    if (image == image_) {
        return;
    }
    image_ = std::move(image);
    invalidateIntrinsicContentSize();
    refresh();
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
    highlightedImage_ = std::move(image);
    refresh();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    refresh();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
    // Nulls are removed so that each frame index leads to an image and the time per frame counts
    // real frames only.
    std::erase(images, nullptr);
    animationImages_ = std::move(images);
    if (animationImages_.empty()) {
        stopAnimating();
    }
}

void ImageView::startAnimating() {
    if (animating_ || animationImages_.empty()) {
        return;
    }
    // The state must be set before refresh, so that currentImage already picks the first frame,
    // which counts as shown.
    animating_ = true;
    frame_ = 0;
    framesShown_ = 1;
    refresh();
    scheduleFrame(++generation_);
}

void ImageView::stopAnimating() {
    if (!animating_) {
        return;
    }
    animating_ = false;
    // Retires the callback still waiting, so that stopping and starting again within one frame
    // does not leave two chains running.
    ++generation_;
    refresh();
}

void ImageView::scheduleFrame(std::uint64_t generation) {
    // The duration is for one pass through the images: 1 second with 4 images gives 0.25 seconds
    // each. Without a positive duration each frame lasts a thirtieth of a second.
    double perFrame = animationDuration_ > 0 ? animationDuration_ / double(animationImages_.size()) : 1.0 / 30;
    dispatch::Clock& clock = dispatch::clock();
    // Held weakly so that a pending frame does not keep the view alive.
    std::weak_ptr<View> weak = weak_from_this();
    clock.schedule(clock.after(dispatch::Seconds(perFrame)), dispatch::Queue::main(), [weak, generation] {
        auto self = std::static_pointer_cast<ImageView>(weak.lock());
        if (!self || self->generation_ != generation || !self->animating_ || self->animationImages_.empty()) {
            return;
        }
        // With 4 images and 2 repeats the total is 8; the callback after the eighth frame stops
        // the animation. A repeat count of zero or less gives 0, which means without end.
        std::size_t total = self->animationImages_.size() * std::size_t(std::max(0, self->animationRepeatCount_));
        if (total > 0 && self->framesShown_ >= total) {
            self->stopAnimating();
            return;
        }
        self->frame_ = (self->frame_ + 1) % self->animationImages_.size();
        ++self->framesShown_;
        self->refresh();
        self->scheduleFrame(generation);
    });
}

std::shared_ptr<Image> ImageView::currentImage() const {
    if (animating_ && !animationImages_.empty()) {
        // The remainder keeps the index in range when a shorter list is set while animating.
        return animationImages_[frame_ % animationImages_.size()];
    }
    if (highlighted_ && highlightedImage_) {
        return highlightedImage_;
    }
    return image_;
}

void ImageView::refresh() {
    auto image = currentImage();
    if (image && drawsAsTemplate(*image)) {
        // Stays in scope while the tinted image is made, so the tint is drawn under this view's
        // traits.
        ScopedTraitCollection traits(traitCollection());
        shown_ = tintedImage(*image, tintColor());
    } else {
        shown_ = image;
    }
    layer()->setContents(shown_);
    setNeedsDisplay();
}

Size ImageView::intrinsicContentSize() const {
    if (!image_) {
        return {noIntrinsicMetric, noIntrinsicMetric};
    }
    return image_->size();
}

// Without an image this is zero, unlike intrinsicContentSize, which reports that there is no
// intrinsic size.
Size ImageView::sizeThatFits(Size size) const {
    (void)size;
    return image_ ? image_->size() : Size{};
}

void ImageView::tintColorDidChange() {
    View::tintColorDidChange();
    // The tint is baked into the shown image, so a new colour needs a new image; a trait change
    // below is handled alike.
    refresh();
}

void ImageView::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    refresh();
}

std::string ImageView::debugDetails() const {
    if (!image_) {
        return {};
    }
    return fmt::format("image=({:g} x {:g})", image_->size().width, image_->size().height);
}

} // namespace ui
