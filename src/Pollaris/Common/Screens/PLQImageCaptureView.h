#pragma once

#include "Pollaris/Common/Model/PLQCaptureSteps.h"
#include "Pollaris/Common/Screens/PLQCapturePageView.h"
#include "ui/BarButtonItem.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pollaris {

// The image capture screen, as the page's owner. The page calls it on the main queue.
class PLQImageCaptureViewDelegate {
public:
    virtual ~PLQImageCaptureViewDelegate() = default;
    // The handler lets the page take capture presses again; its argument is not used by the page.
    virtual void capturePressed(std::function<void(bool)> handler) = 0;
    virtual void retakePressed(std::function<void()> handler) = 0;
    virtual void imagePickerPressed(std::function<void()> handler) = 0;
    virtual void videoOrientationDidChange(media::CaptureVideoOrientation orientation) = 0;
};

// The image capture page: the camera preview above a footer whose items follow the state (live: capture and skip;
// captured: continue and recapture; error: skip alone), and a header that shows an error in place of the camera.
// Main thread; a session may be given from the screen's session queue.
class PLQImageCaptureView : public fnd::Subclass<PLQImageCaptureView, PLQCapturePageView> {
public:
    static void describe(fnd::ClassBuilder<PLQImageCaptureView>& builder) { builder.name("PLQImageCaptureView"); }
    static std::shared_ptr<PLQImageCaptureView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    const std::shared_ptr<PLQImageCaptureCameraPreviewView>& previewView() const { return previewView_; }
    const std::shared_ptr<ui::BarButtonItem>& captureButtonItem() const { return captureButtonItem_; }
    const std::shared_ptr<ui::BarButtonItem>& recaptureButtonItem() const { return recaptureButtonItem_; }
    ~PLQImageCaptureView() override;

    std::shared_ptr<PLQImageCaptureViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQImageCaptureViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<PLQImageCaptureStep>& imageCaptureStep() const { return imageCaptureStep_; }
    void setImageCaptureStep(std::shared_ptr<PLQImageCaptureStep> step);

    const std::shared_ptr<ui::Image>& capturedImage() const { return previewView_->capturedImage(); }
    void setCapturedImage(std::shared_ptr<ui::Image> image);
    const std::shared_ptr<media::CaptureSession>& session() const { return previewView_->session(); }
    void setSession(const std::shared_ptr<media::CaptureSession>& session);

    // The capture and recapture items' actions: the delegate hears one press of a kind until it calls back.
    void capturePressed();
    void retakePressed();
    // Captures on the live page, retakes on the captured one; nothing (false) while an error shows.
    bool accessibilityPerformMagicTap() override;

    void updateAppearance() override;
    void updateConstraints() override;
    // The footer keeps the bottom safe-area inset above the page's bottom.
    void safeAreaInsetsDidChange() override { setNeedsUpdateConstraints(); }

protected:
    PLQCaptureCameraPreviewView& capturePreview() override { return *previewView_; }
    void videoOrientationChanged(media::CaptureVideoOrientation orientation) override;

private:
    void init_PLQImageCaptureView();

    std::shared_ptr<PLQImageCaptureCameraPreviewView> previewView_;
    std::shared_ptr<ui::BarButtonItem> captureButtonItem_;
    std::shared_ptr<ui::BarButtonItem> recaptureButtonItem_;
    std::shared_ptr<PLQImageCaptureStep> imageCaptureStep_;
    std::weak_ptr<PLQImageCaptureViewDelegate> delegate_;
    std::vector<ui::LayoutConstraintPtr> variableConstraints_;
    fnd::NotificationCenter::Token orientationObserver_;
};

} // namespace pollaris
