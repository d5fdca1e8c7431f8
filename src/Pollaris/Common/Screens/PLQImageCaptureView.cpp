/*
 * Runs a camera page whose state is never stored: updateAppearance() derives it anew from the
 * error and the captured image, and the setters for the step and the image end by calling it.
 * Presses of the footer items and the magic tap go through press() to a weakly held delegate; the
 * page shows a photo only once setCapturedImage() is given one. Orientation is looked at again on
 * a status bar notification and whenever a session is set. The layout is kept apart from this, in
 * updateConstraints(), which replaces its own constraints on each pass.
 */
#include "Pollaris/Common/Screens/PLQImageCaptureView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "dispatch/Queue.h"
#include "ui/Application.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

namespace pollaris {

// Construction takes two steps because init_PLQImageCaptureView() calls shared_from_this(), which
// works only once a shared_ptr owns the page. A page built without create() has a null
// previewView_, which the other methods dereference unchecked.
std::shared_ptr<PLQImageCaptureView> PLQImageCaptureView::create(const ui::Rect& frame) {
    auto page = std::make_shared<PLQImageCaptureView>(frame);
    page->init_PLQImageCaptureView();
    return page;
}

PLQImageCaptureView::~PLQImageCaptureView() {
    fnd::NotificationCenter::defaultCenter()->removeObserver(orientationObserver_);
}

void PLQImageCaptureView::init_PLQImageCaptureView() {
    // Made before the base set-up because capturePreview() dereferences it.
    previewView_ = PLQImageCaptureCameraPreviewView::create();
    addSubview(previewView_);
    initCapturePage();

    // The page owns the button items, so their actions hold it weakly; a strong capture would form
    // a cycle and the destructor would never run. The orientation observer uses the same pointer
    // and does nothing once the page is gone.
    std::weak_ptr<PLQImageCaptureView> weak = std::static_pointer_cast<PLQImageCaptureView>(shared_from_this());
    captureButtonItem_ = ui::BarButtonItem::withTitle(PLQLocalizedString("CAPTURE_BUTTON_CAPTURE_IMAGE"),
                                                      ui::BarButtonItem::Style::plain,
                                                      ui::Action("capturePressed",
                                                                 [weak] {
                                                                     if (auto page = weak.lock()) {
                                                                         page->capturePressed();
                                                                     }
                                                                 }),
                                                      shared_from_this());
    recaptureButtonItem_ = ui::BarButtonItem::withTitle(PLQLocalizedString("CAPTURE_BUTTON_RECAPTURE_IMAGE"),
                                                        ui::BarButtonItem::Style::plain,
                                                        ui::Action("retakePressed",
                                                                   [weak] {
                                                                       if (auto page = weak.lock()) {
                                                                           page->retakePressed();
                                                                       }
                                                                   }),
                                                        shared_from_this());

    const auto& footer = navigationFooterView();
    footer->setTopMargin(5);
    footer->setBottomMargin(15);
    footer->setBackgroundColor(ui::Color::clear());
    footer->setStylingOpacity(0.3, false);

    // Constraints derived from autoresizing masks would conflict with those of
    // updateConstraints(). The page itself is in the list, so its container has to place it with
    // constraints too.
    for (const auto& view :
         std::vector<std::shared_ptr<ui::View>>{shared_from_this(), previewView_, footer, headerView()}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    orientationObserver_ = fnd::NotificationCenter::defaultCenter()->addObserver(
        ui::applicationDidChangeStatusBarOrientationNotification, nullptr, [weak](const fnd::Notification&) {
            if (auto page = weak.lock()) {
                page->orientationDidChange();
            }
        });
    // Comes last because it puts captureButtonItem_ into the footer, so the items must exist by
    // now.
    updateAppearance();
}

void PLQImageCaptureView::setImageCaptureStep(std::shared_ptr<PLQImageCaptureStep> step) {
    imageCaptureStep_ = std::move(step);
    if (imageCaptureStep_) {
        previewView_->setTemplateImage(imageCaptureStep_->templateImage);
        previewView_->setTemplateImageInsets(imageCaptureStep_->templateImageInsets);
        captureButtonItem_->setAccessibilityHint(imageCaptureStep_->accessibilityHint);
    }
    // Set before updateAppearance(), which reads skipButtonItem() for the footer. Without a step
    // the flag is false.
    showSkipButtonItem_ = imageCaptureStep_ && imageCaptureStep_->optional;
    updateAppearance();
}

void PLQImageCaptureView::setCapturedImage(std::shared_ptr<ui::Image> image) {
    previewView_->setCapturedImage(std::move(image));
    updateAppearance();
}

void PLQImageCaptureView::setSession(const std::shared_ptr<media::CaptureSession>& session) {
    previewView_->setSession(session);
    // A session set after the last rotation would otherwise wait for the next notification before
    // the orientation is handled.
    orientationDidChange();
}

void PLQImageCaptureView::capturePressed() {
    // Capture and retake each have their own flag, so a capture that is still waiting for its
    // handler does not block a retake.
    press(&PLQImageCaptureView::capturePressesIgnored_, [this](std::function<void()> done) {
        if (auto owner = delegate()) {
            owner->capturePressed([done](bool) { done(); });
        }
    });
}

void PLQImageCaptureView::retakePressed() {
    press(&PLQImageCaptureView::retakePressesIgnored_, [this](std::function<void()> done) {
        if (auto owner = delegate()) {
            owner->retakePressed(done);
        }
    });
}

bool PLQImageCaptureView::accessibilityPerformMagicTap() {
    // False reports the gesture as not handled. Past this check the result is true, even when
    // press() ignores the tap because an earlier one is pending.
    if (error()) {
        return false;
    }
    if (capturedImage()) {
        retakePressed();
    } else {
        capturePressed();
    }
    return true;
}

void PLQImageCaptureView::videoOrientationChanged(media::CaptureVideoOrientation orientation) {
    if (auto owner = delegate()) {
        owner->videoOrientationDidChange(orientation);
    }
}

void PLQImageCaptureView::updateAppearance() {
    headerView()->setAlpha(error() ? 1 : 0);
    previewView_->setAlpha(error() ? 0 : 1);
    // The error is tested first, so it wins over a photo that is still held; once it is cleared,
    // the next call shows that photo again.
    if (error()) {
        headerView()->instructionLabel()->setText(error()->localizedDescription());
        previewView_->setTemplateImageHidden(true);
        previewView_->setAccessibilityHint(std::nullopt);
        navigationFooterView()->setContinueButtonItem(nullptr);
        navigationFooterView()->setSkipButtonItem(skipButtonItem());
    } else if (capturedImage()) {
        previewView_->setTemplateImageHidden(true);
        previewView_->setAccessibilityHint(std::nullopt);
        navigationFooterView()->setContinueButtonItem(continueButtonItem());
        // Recapture takes the skip slot, so even an optional step offers no skip while a photo is
        // shown. For such a step the footer goes from capture and skip to continue and recapture,
        // and back when setCapturedImage() is given null.
        navigationFooterView()->setSkipButtonItem(recaptureButtonItem_);
    } else {
        previewView_->setTemplateImageHidden(false);
        previewView_->setAccessibilityHint(imageCaptureStep_ ? imageCaptureStep_->accessibilityInstructions
                                                             : std::nullopt);
        navigationFooterView()->setContinueButtonItem(captureButtonItem_);
        navigationFooterView()->setSkipButtonItem(skipButtonItem());
    }
}

void PLQImageCaptureView::updateConstraints() {
    // The old set must be deactivated before the list is cleared, since the list is how the page
    // finds it again. Otherwise a changed inset would leave two different bottom margins active at
    // once.
    ui::LayoutConstraint::deactivate(variableConstraints_);
    variableConstraints_.clear();
    for (const auto& view : std::vector<std::shared_ptr<ui::View>>{shared_from_this(), previewView_,
                                                                   navigationFooterView(), headerView()}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"self", shared_from_this()},
                                                                 {"_previewView", previewView_},
                                                                 {"_navigationFooterView", navigationFooterView()},
                                                                 {"_headerView", headerView()}};
    // Read afresh on each pass: with a bottom inset of 34 the footer ends 34 points above the
    // page's bottom, with 0 it ends at the edge.
    const std::map<std::string, double> metrics{{"bottomMargin", safeAreaInsets().bottom}};
    // The vertical chain leaves out the header, which overlaps the preview's area;
    // updateAppearance() shows one of the two through their alpha.
    for (const char* format : {"H:|[_headerView]|", "H:|[_previewView]|", "H:|[_navigationFooterView]|",
                               "V:|[_previewView]-[_navigationFooterView]-bottomMargin-|"}) {
        auto made = ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, metrics, views);
        variableConstraints_.insert(variableConstraints_.end(), made.begin(), made.end());
    }
    // The error text starts below the bars, where it can be read.
    variableConstraints_.insert(variableConstraints_.end(),
                                {headerView()->topAnchor().constraintEqualTo(safeAreaLayoutGuide()->topAnchor()),
                                 bottomAnchor().constraintGreaterThanOrEqualTo(headerView()->bottomAnchor())});
    // Keeps the footer see-through after every pass, whatever colour it was given since; a footer
    // without a colour is left alone.
    if (const auto& color = navigationFooterView()->backgroundColor()) {
        navigationFooterView()->setBackgroundColor(color->withAlphaComponent(0));
    }
    ui::LayoutConstraint::activate(variableConstraints_);
    // The base class runs last, when this page's constraints are already active.
    Subclass::updateConstraints();
}

} // namespace pollaris
