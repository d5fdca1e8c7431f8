/*
 * Turns capture-session notifications, orientation changes and button presses into state changes
 * on a capture page. initCapturePage registers the observers, so notifications have no effect
 * before it has run, and the destructor removes them again. The handlers hold the page weakly and
 * do their view work in blocks on the main queue, so a page that is gone by then is skipped.
 * Errors go through setError, which ends in updateAppearance, where the subclass redraws.
 */
#include "Pollaris/Common/Screens/PLQCapturePageView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "dispatch/Queue.h"
#include "media/CaptureVideoPreviewLayer.h"
#include "ui/Application.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

namespace pollaris {

void PLQCapturePageView::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    continueButtonItem_ = std::move(item);
    updateAppearance();
}

void PLQCapturePageView::setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    if (!showSkipButtonItem_) {
        return;
    }
    skipButtonItem_ = std::move(item);
    updateAppearance();
}

void PLQCapturePageView::setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    cancelButtonItem_ = std::move(item);
    updateAppearance();
}

// The observer blocks hold the page weakly, so they do not keep it alive and this destructor can
// run while they are still registered.
PLQCapturePageView::~PLQCapturePageView() {
    auto center = fnd::NotificationCenter::defaultCenter();
    for (const auto& token : observers_) {
        center->removeObserver(token);
    }
}

void PLQCapturePageView::initCapturePage() {
    headerView_ = PLQStepHeaderView::create();
    headerView_->instructionLabel()->setText(" ");
    addSubview(headerView_);
    navigationFooterView_ = PLQNavigationContainerView::create();
    navigationFooterView_->setContinueEnabled(true);
    navigationFooterView_->setOptional(true);
    addSubview(navigationFooterView_);

    auto center = fnd::NotificationCenter::defaultCenter();
    // shared_from_this needs a shared_ptr that already owns the page. Called from a constructor it
    // would throw, which is why this set-up is a method of its own.
    std::weak_ptr<PLQCapturePageView> weak = std::static_pointer_cast<PLQCapturePageView>(shared_from_this());
    auto on = [&](std::string_view name, std::function<void(PLQCapturePageView&, const fnd::Notification&)> handle) {
        observers_.push_back(
            center->addObserver(std::string(name), nullptr, [weak, handle](const fnd::Notification& notification) {
                if (auto page = weak.lock()) {
                    handle(*page, notification);
                }
            }));
    };
    on(media::CaptureSession::didStartRunningNotification, [](PLQCapturePageView& page, const fnd::Notification&) {
        // Taken weakly once more: the `page` reference is good only while the handler runs, and
        // the block runs later.
        std::weak_ptr<PLQCapturePageView> weakPage =
            std::static_pointer_cast<PLQCapturePageView>(page.shared_from_this());
        dispatch::Queue::main().async([weakPage] {
            if (auto shown = weakPage.lock()) {
                shown->capturePreview().setTemplateImageHidden(false);
            }
        });
    });
    on(media::CaptureSession::wasInterruptedNotification,
       [](PLQCapturePageView& page, const fnd::Notification& notification) { page.interruptionBegan(notification); });
    on(media::CaptureSession::interruptionEndedNotification,
       [](PLQCapturePageView& page, const fnd::Notification&) { page.interruptionEnded(); });
}

void PLQCapturePageView::setError(std::optional<fnd::Error> error) {
    error_ = std::move(error);
    // Any error set through here counts as the screen's own, so the end of an interruption leaves
    // it alone.
    errorFromInterruption_ = false;
    updateAppearance();
}

// The member pointer picks the flag that guards this kind of press, so a capture under way does
// not hold back a retake.
void PLQCapturePageView::press(bool PLQCapturePageView::*ignored,
                               const std::function<void(std::function<void()>)>& call) {
    if (this->*ignored) {
        return;
    }
    // Raised before `call`, because the owner may call back at once; in the other order the flag
    // would then stay raised for good.
    this->*ignored = true;
    std::weak_ptr<PLQCapturePageView> weak = std::static_pointer_cast<PLQCapturePageView>(shared_from_this());
    call([weak, ignored] {
        if (auto page = weak.lock()) {
            (*page).*ignored = false;
        }
    });
}

void PLQCapturePageView::orientationDidChange() {
    std::weak_ptr<PLQCapturePageView> weak = std::static_pointer_cast<PLQCapturePageView>(shared_from_this());
    dispatch::Queue::main().async([weak] {
        auto page = weak.lock();
        if (!page) {
            return;
        }
        auto window = std::dynamic_pointer_cast<ui::Window>(page->window());
        auto scene = window ? window->windowScene() : nullptr;
        // Without a window scene the orientation goes in as `unknown`. When no video orientation
        // comes out, the preview keeps the one it has.
        const auto orientation =
            media::captureVideoOrientation(scene ? scene->interfaceOrientation() : ui::InterfaceOrientation::unknown);
        if (!orientation) {
            return;
        }
        page->capturePreview().setVideoOrientation(*orientation);
        page->videoOrientationChanged(*orientation);
        page->setNeedsUpdateConstraints();
    });
}

void PLQCapturePageView::interruptionBegan(const fnd::Notification& notification) {
    const auto* reason = notification.userInfoValue<media::CaptureSession::InterruptionReason>(
        std::string(media::CaptureSession::interruptionReasonKey));
    // Reduced to a bool here because `reason` points into the notification, which the block does
    // not hold. A notification without a reason counts as some other interruption.
    const bool anotherApp =
        reason &&
        *reason == media::CaptureSession::InterruptionReason::videoDeviceNotAvailableWithMultipleForegroundApps;
    std::weak_ptr<PLQCapturePageView> weak = std::static_pointer_cast<PLQCapturePageView>(shared_from_this());
    dispatch::Queue::main().async([weak, anotherApp] {
        auto page = weak.lock();
        if (!page) {
            return;
        }
        // An error of the screen's says more than the interruption and stays.
        if (anotherApp && (!page->error_ || page->errorFromInterruption_)) {
            page->setError(fnd::Error::described("", 0, PLQLocalizedString("CAMERA_UNAVAILABLE_MESSAGE")));
            // Must follow setError, which clears this mark.
            page->errorFromInterruption_ = true;
        }
        page->sessionWasInterrupted();
    });
}

void PLQCapturePageView::interruptionEnded() {
    std::weak_ptr<PLQCapturePageView> weak = std::static_pointer_cast<PLQCapturePageView>(shared_from_this());
    dispatch::Queue::main().async([weak] {
        // Tested inside the block, which runs after one queued earlier by interruptionBegan, so an
        // interruption that ends at once still has its message taken away.
        if (auto page = weak.lock(); page && page->errorFromInterruption_) {
            page->setError(std::nullopt);
        }
    });
}

} // namespace pollaris
