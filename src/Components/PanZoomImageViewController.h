#pragma once

#include "Components/PanZoomImageScrollView.h"
#include "Components/StateView.h"
#include "Configuration/Theme.h"
#include "Network/ImageLoadingService.h"
#include "reactive/Cancellable.h"
#include "ui/ImageView.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

class Session;

// The page of the full-screen image screen. Three views stacked over black: the placeholder, the image to pan and
// zoom, and the loading state on top; exactly one is shown. Main thread only.
class PanZoomImageViewController : public fnd::Subclass<PanZoomImageViewController, ui::ViewController> {
public:
    static void describe(fnd::ClassBuilder<PanZoomImageViewController>& builder) {
        builder.name("PanZoomImageViewController");
    }

    PanZoomImageViewController(std::string imageUrl, std::shared_ptr<Session> session,
                               std::shared_ptr<ImageLoadingService> imageLoadingService, std::shared_ptr<Theme> theme);

    const std::string& imageUrl() const { return imageUrl_; }
    // Whether a load is still to answer.
    bool isLoading() const { return imageLoad_.has_value(); }

    virtual const std::shared_ptr<PanZoomImageScrollView>& scrollView();
    virtual const std::shared_ptr<StateView>& stateView();
    virtual const std::shared_ptr<ui::ImageView>& placeholder();

    virtual void showLoading();
    virtual void showImage(const std::shared_ptr<ui::Image>& image);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::lightContent; }

private:
    void showPlaceholder();

    std::string imageUrl_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<ImageLoadingService> imageLoadingService_;
    std::shared_ptr<Theme> theme_;
    // Releasing it stops the delivery of the load in progress.
    std::optional<rx::AnyCancellable> imageLoad_;
    std::shared_ptr<PanZoomImageScrollView> scrollView_;
    std::shared_ptr<StateView> stateView_;
    std::shared_ptr<ui::ImageView> placeholder_;
};

} // namespace brivant
