/*
 * Builds a navigation controller around a single pan-and-zoom page and puts a close button in that
 * page's navigation bar. create() wires the two together: the page becomes the stack's only
 * controller, the button's action leads back to closeImage(), and the bar is made transparent. The
 * overrides settle orientation and status bar for the whole screen.
 */
#include "Components/FullScreenImageViewController.h"

#include "Components/PanZoomImageViewController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationBarAppearance.h"
#include "ui/NavigationItem.h"

namespace brivant {

std::shared_ptr<FullScreenImageViewController>
FullScreenImageViewController::create(std::string imageUrl, std::shared_ptr<Session> session,
                                      std::shared_ptr<ImageLoadingService> imageLoadingService,
                                      std::shared_ptr<Theme> theme) {
    auto page = std::make_shared<PanZoomImageViewController>(std::move(imageUrl), std::move(session),
                                                             std::move(imageLoadingService), std::move(theme));
    auto screen = std::make_shared<FullScreenImageViewController>();
    screen->setViewControllers({page});

    // The action ends up in the navigation item of a page that the screen itself holds, so a
    // shared pointer in the lambda would form a cycle and keep the screen alive. Once the screen
    // is gone, lock() gives null and the action does nothing.
    std::weak_ptr<FullScreenImageViewController> weakScreen = screen;
    ui::NavigationItem& item = page->navigationItem();
    item.setRightBarButtonItem(ui::BarButtonItem::withImage(ui::Image::systemNamed("xmark"),
                                                            ui::BarButtonItem::Style::done,
                                                            ui::Action("closeImage",
                                                                       [weakScreen] {
                                                                           if (auto screen = weakScreen.lock()) {
                                                                               screen->closeImage();
                                                                           }
                                                                       }),
                                                            screen));
    item.rightBarButtonItem()->setAccessibilityLabel("Close");
    // Only the close symbol is drawn over the image. The platform's appearances look the same on every idiom.
    ui::NavigationBarAppearance appearance;
    appearance.configureWithTransparentBackground();
    // Both appearances are set so that the bar stays transparent whether or not content is
    // scrolled to its edge.
    item.setStandardAppearance(appearance);
    item.setScrollEdgeAppearance(appearance);

    screen->setModalPresentationStyle(ui::ModalPresentationStyle::fullScreen);
    return screen;
}

ui::InterfaceOrientationMask FullScreenImageViewController::supportedInterfaceOrientations() const {
    return ui::InterfaceOrientationMask::portrait;
}

// Leaves the status bar's look to the page on top of the stack.
std::shared_ptr<ui::ViewController> FullScreenImageViewController::childForStatusBarStyle() const {
    return topViewController();
}

void FullScreenImageViewController::closeImage() {
    // Without a presenter there is nothing to dismiss, so the call does nothing.
    if (presentingViewController()) {
        dismiss(true);
    }
}

} // namespace brivant
