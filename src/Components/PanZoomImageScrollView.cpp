/*
 * Fits an image into a zoomable scroll view and keeps it centred as it is scrolled and zoomed. The
 * create functions build the object first and then run setUp, which makes the view its own
 * delegate. Fitting sets the content size and the zoom range, which centring and the double tap
 * then read back. Fitting needs a view with bounds; without them setImage shows the image and
 * leaves the zoom untouched.
 */
#include "Components/PanZoomImageScrollView.h"

#include <algorithm>

namespace brivant {

std::shared_ptr<PanZoomImageScrollView> PanZoomImageScrollView::create(const ui::Rect& frame) {
    auto view = std::make_shared<PanZoomImageScrollView>(frame);
    // Cannot move into the constructor: setUp calls shared_from_this, which works only once a
    // shared_ptr owns the object.
    view->setUp();
    return view;
}

std::shared_ptr<PanZoomImageScrollView> PanZoomImageScrollView::create(std::shared_ptr<ui::Image> image) {
    auto view = create(ui::Rect{});
    view->imageView_->setImage(std::move(image));
    return view;
}

PanZoomImageScrollView::PanZoomImageScrollView(const ui::Rect& frame)
    : Subclass(frame), imageView_(ui::ImageView::create()) {}

void PanZoomImageScrollView::setImage(std::shared_ptr<ui::Image> image) {
    imageView_->setImage(image);
    if (image) {
        configureForImageSize(image->size());
    }
}

void PanZoomImageScrollView::setUp() {
    setBackgroundColor(ui::Color::black());
    setMinimumZoomScale(1.0);
    setMaximumZoomScale(3.0);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setAlwaysBounceVertical(true);
    setAlwaysBounceHorizontal(true);
    setBouncesZoom(true);
    setDecelerationRate(decelerationRateFast);
    setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);

    auto self = std::static_pointer_cast<PanZoomImageScrollView>(shared_from_this());
    // The delegate pointer shares ownership with self but points at the ScrollViewDelegate base,
    // so no second control block is made for the same object.
    setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self, static_cast<ui::ScrollViewDelegate*>(this)));
    addSubview(imageView_);

    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    // The action holds the view weakly, so it does not keep the view alive and does nothing once
    // the view is gone.
    doubleTap->addAction("doubleTapAction",
                         [weak = std::weak_ptr<PanZoomImageScrollView>(self)](ui::GestureRecognizer& recognizer) {
                             if (auto view = weak.lock()) {
                                 view->doubleTapAction(recognizer);
                             }
                         });
    addGestureRecognizer(doubleTap);
}

void PanZoomImageScrollView::configureForImageSize(ui::Size size) {
    if (bounds() == ui::Rect{}) {
        return;
    }
    imageView_->sizeToFit();
    setContentSize(size);
    // The smaller ratio makes the whole image fit: a 1000 by 1000 image in a 400 by 800 view gives
    // min(0.4, 0.8) = 0.4, and so a zoom range of 0.4 to 1.2.
    const auto fitting = std::min(bounds().width() / size.width, bounds().height() / size.height);
    setMinimumZoomScale(fitting);
    setMaximumZoomScale(fitting * 3);
    setZoomScale(fitting);
    centerImage();
}

void PanZoomImageScrollView::centerImage() {
    const auto bounds = this->bounds().size;
    const auto content = contentSize();
    // On an axis where the content is smaller, the spare room is split: bounds 800 and content 400
    // give 200 + 200 = 400, the middle of the view. Where it is larger, max drops the negative
    // margin and the centre is half the content.
    imageView_->setCenter({std::max(0.0, (bounds.width - content.width) / 2) + content.width / 2,
                           std::max(0.0, (bounds.height - content.height) / 2) + content.height / 2});
}

void PanZoomImageScrollView::doubleTapAction(ui::GestureRecognizer& recognizer) {
    if (zoomScale() != minimumZoomScale()) {
        setZoomScale(minimumZoomScale(), true);
        return;
    }
    const auto point = recognizer.location(imageView_);
    const auto size = imageView_->frame().size;
    // The frame is already scaled by the current zoom. A fitted frame 400 wide with a maximum of
    // 1.2 gives a rectangle about 333 wide, and showing that across 400 is a zoom of 1.2, the
    // maximum.
    const double width = size.width / maximumZoomScale();
    const double height = size.height / maximumZoomScale();
    zoomToRect(ui::Rect(point.x - width / 2, point.y - height / 2, width, height), true);
}

std::shared_ptr<ui::View> PanZoomImageScrollView::viewForZooming(ui::ScrollView&) {
    return imageView_;
}

void PanZoomImageScrollView::scrollViewDidScroll(ui::ScrollView&) {
    centerImage();
}

} // namespace brivant
