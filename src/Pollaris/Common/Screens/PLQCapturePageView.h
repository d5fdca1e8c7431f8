#pragma once

#include "Pollaris/Common/Screens/PLQCaptureCameraPreviewView.h"
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"
#include "Pollaris/Common/Views/PLQStepHeaderView.h"
#include "foundation/Error.h"
#include "foundation/NotificationCenter.h"
#include "ui/BarButtonItem.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// What the image and video capture pages share: the header that shows an error in place of the camera, the footer,
// the capture-session notifications (template shown once the camera runs, the camera taken away by another app),
// the window's orientation, and presses that reach the owner once until it calls back. Main thread.
class PLQCapturePageView : public fnd::Subclass<PLQCapturePageView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQCapturePageView>& builder) { builder.name("PLQCapturePageView"); }
    using Subclass::Subclass;
    ~PLQCapturePageView() override;

    const std::shared_ptr<PLQStepHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<PLQNavigationContainerView>& navigationFooterView() const { return navigationFooterView_; }

    const std::optional<fnd::Error>& error() const { return error_; }
    void setError(std::optional<fnd::Error> error);

    // The owner's items, each followed by a refresh.
    const std::shared_ptr<ui::BarButtonItem>& continueButtonItem() const { return continueButtonItem_; }
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    const std::shared_ptr<ui::BarButtonItem>& skipButtonItem() const { return skipButtonItem_; }
    // Kept only for an optional step.
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item);
    const std::shared_ptr<ui::BarButtonItem>& cancelButtonItem() const { return cancelButtonItem_; }
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item);

    // The window scene's orientation, on the main queue: the preview and the owner take it; none without a window.
    void orientationDidChange();
    virtual void updateAppearance() = 0;

protected:
    // Header and footer, made and added after the views the subclass added first, and the notifications.
    void initCapturePage();
    virtual PLQCaptureCameraPreviewView& capturePreview() = 0;
    virtual void videoOrientationChanged(media::CaptureVideoOrientation orientation) = 0;
    // A camera interruption of any kind has begun; nothing here.
    virtual void sessionWasInterrupted() {}
    // Runs `call` unless a press of its kind is under way; the callback it gets ends that press.
    void press(bool PLQCapturePageView::*ignored, const std::function<void(std::function<void()>)>& call);

    // The step is optional: only then is a skip item kept.
    bool showSkipButtonItem_ = false;
    bool capturePressesIgnored_ = false;
    bool stopCapturePressesIgnored_ = false;
    bool retakePressesIgnored_ = false;

private:
    void interruptionBegan(const fnd::Notification& notification);
    void interruptionEnded();

    std::shared_ptr<PLQStepHeaderView> headerView_;
    std::shared_ptr<PLQNavigationContainerView> navigationFooterView_;
    std::shared_ptr<ui::BarButtonItem> continueButtonItem_;
    std::shared_ptr<ui::BarButtonItem> skipButtonItem_;
    std::shared_ptr<ui::BarButtonItem> cancelButtonItem_;
    std::vector<fnd::NotificationCenter::Token> observers_;
    std::optional<fnd::Error> error_;
    // The error shown is the one an interruption set, which its end takes away again; another error stays.
    bool errorFromInterruption_ = false;
};

} // namespace pollaris
