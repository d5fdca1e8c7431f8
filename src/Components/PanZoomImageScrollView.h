#pragma once

#include "ui/GestureRecognizers.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/ScrollView.h"

#include <memory>

namespace brivant {

// One image to pinch, pan and double-tap: fitted to the view at the smallest zoom, up to three times that, and
// kept in the middle while it is smaller than the view. Its own scroll-view delegate. Main thread only.
class PanZoomImageScrollView : public fnd::Subclass<PanZoomImageScrollView, ui::ScrollView>,
                               public ui::ScrollViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PanZoomImageScrollView>& builder) { builder.name("PanZoomImageScrollView"); }

    static std::shared_ptr<PanZoomImageScrollView> create(const ui::Rect& frame = {});
    // Shown, not yet fitted: the owner calls configureForImageSize once the view has its size.
    static std::shared_ptr<PanZoomImageScrollView> create(std::shared_ptr<ui::Image> image);
    // Use create(): being its own delegate and the double tap need the finished object.
    explicit PanZoomImageScrollView(const ui::Rect& frame = {});

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Image>& image() const { return imageView_->image(); }
    // A present image is shown and fitted; none only empties the image view.
    void setImage(std::shared_ptr<ui::Image> image);

    virtual void setUp();
    // Nothing before the view has been laid out (zero bounds).
    virtual void configureForImageSize(ui::Size size);
    virtual void centerImage();
    // Zooms in on the tapped point at the smallest zoom, else back out to it.
    virtual void doubleTapAction(ui::GestureRecognizer& recognizer);

    std::shared_ptr<ui::View> viewForZooming(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
};

} // namespace brivant
