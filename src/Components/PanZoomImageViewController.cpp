/*
 * Loads one image by URL on each appearance and switches between three stacked views according to
 * the outcome. viewWillAppear shows the loading state and starts the load; its answer leads to
 * showImage or, without an image, to showPlaceholder. Each of the show methods sets the hidden
 * flag of all three views, so they can be called in any order. The views are made on first use and
 * kept afterwards.
 */
#include "Components/PanZoomImageViewController.h"

#include "Components/ImageHelpers.h"
#include "Components/LayoutHelpers.h"
#include "dispatch/Queue.h"

namespace brivant {

PanZoomImageViewController::PanZoomImageViewController(std::string imageUrl, std::shared_ptr<Session> session,
                                                       std::shared_ptr<ImageLoadingService> imageLoadingService,
                                                       std::shared_ptr<Theme> theme)
    : imageUrl_(std::move(imageUrl)), session_(std::move(session)),
      imageLoadingService_(std::move(imageLoadingService)), theme_(std::move(theme)) {}

// Made on first call, so loadView and the show methods can ask for it in either order and get the
// same view.
const std::shared_ptr<PanZoomImageScrollView>& PanZoomImageViewController::scrollView() {
    if (!scrollView_) {
        scrollView_ = PanZoomImageScrollView::create();
    }
    return scrollView_;
}

const std::shared_ptr<StateView>& PanZoomImageViewController::stateView() {
    if (!stateView_) {
        stateView_ = StateView::create(ui::Rect{});
    }
    return stateView_;
}

const std::shared_ptr<ui::ImageView>& PanZoomImageViewController::placeholder() {
    if (!placeholder_) {
        placeholder_ = ui::ImageView::create(largeTitleSymbol("photo"));
        placeholder_->setContentMode(ui::ContentMode::center);
        // The theme given to the constructor is dereferenced here, so it must not be null by the
        // time the placeholder is first asked for.
        placeholder_->setBackgroundColor(theme_->imagePlaceholderBackgroundColor());
    }
    return placeholder_;
}

void PanZoomImageViewController::loadView() {
    ui::ViewController::loadView();
    auto& root = *view();
    root.setBackgroundColor(ui::Color::black());
    // Stacked in this order: the loading state covers the image, the image covers the placeholder.
    addPinnedSubview(root, placeholder(), ViewOrder::top());
    addPinnedSubview(root, scrollView(), ViewOrder::top());
    addPinnedSubview(root, stateView(), ViewOrder::top());
}

void PanZoomImageViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Runs on every appearance, so returning to a page that already shows its image goes back to
    // the loading state and loads again.
    showLoading();
    std::weak_ptr<PanZoomImageViewController> weakSelf =
        std::static_pointer_cast<PanZoomImageViewController>(shared_from_this());
    // The previous load, if any, is released here and delivers nothing more.
    imageLoad_ = imageLoadingService_->asyncLoad(imageUrl_, session_, [weakSelf](std::shared_ptr<ui::Image> image) {
        // The controller owns the load and the load owns this callback, so a strong capture would
        // form a cycle. The locked pointer keeps the controller alive until the callback ends.
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (image) {
            self->showImage(image);
        } else {
            self->showPlaceholder();
        }
        // Marks the load as answered, with or without an image: isLoading looks only at whether
        // this holds a value.
        self->imageLoad_.reset();
    });
}

void PanZoomImageViewController::showLoading() {
    stateView()->setHidden(false);
    scrollView()->setHidden(true);
    placeholder()->setHidden(true);
    stateView()->configure(true, std::nullopt, std::nullopt, std::nullopt, Theme::current());
}

void PanZoomImageViewController::showImage(const std::shared_ptr<ui::Image>& image) {
    stateView()->setHidden(true);
    placeholder()->setHidden(true);
    // Unhidden now, filled in the queued block below. With empty bounds the scroll view would take
    // the image but skip the fitting, and nothing here would fit it later.
    scrollView()->setHidden(false);
    // A turn later, so that the scroll view has been laid out with its bounds before the image is fitted to them.
    std::weak_ptr<PanZoomImageViewController> weakSelf =
        std::static_pointer_cast<PanZoomImageViewController>(shared_from_this());
    // The block shares ownership of the image, which therefore outlives the caller's reference;
    // the controller is held weakly and may go before the block runs.
    dispatch::Queue::main().async([weakSelf, image] {
        if (auto self = weakSelf.lock()) {
            self->scrollView()->setImage(image);
        }
    });
}

void PanZoomImageViewController::showPlaceholder() {
    stateView()->setHidden(true);
    scrollView()->setHidden(true);
    placeholder()->setHidden(false);
}

} // namespace brivant
