#pragma once

#include "Configuration/Theme.h"
#include "Network/ImageLoadingService.h"
#include "ui/NavigationController.h"

#include <memory>
#include <string>

namespace brivant {

class Session;

// One image over the whole screen, on black, to pan and zoom, with a close button. Its only page loads the image
// each time it appears: a spinner while it loads, then the image, or a placeholder symbol when nothing loads.
// Main thread only.
class FullScreenImageViewController : public fnd::Subclass<FullScreenImageViewController, ui::NavigationController> {
public:
    static void describe(fnd::ClassBuilder<FullScreenImageViewController>& builder) {
        builder.name("FullScreenImageViewController");
    }

    static std::shared_ptr<FullScreenImageViewController>
    create(std::string imageUrl, std::shared_ptr<Session> session,
           std::shared_ptr<ImageLoadingService> imageLoadingService, std::shared_ptr<Theme> theme);
    // Use create(): the close button needs the finished object as its target.
    FullScreenImageViewController() = default;

    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override;
    std::shared_ptr<ui::ViewController> childForStatusBarStyle() const override;

    // The close button: dismissed, animated, by whatever presents it.
    void closeImage();
};

} // namespace brivant
