/*
 * Shows a live camera layer with a template image above it, and places the template by fractions
 * of the camera picture's size. Both create functions call initPreview, which builds the layer,
 * the template view and the four edge constraints that the other methods rely on. Each layout pass
 * then sizes the layer, fits the camera's aspect ratio into it and updates margins and constraint
 * constants. Setting a photo or a video URL hides the live layer. Two free functions build the
 * capture error and the output file's URL.
 */
#include "Pollaris/Common/Screens/PLQCaptureCameraPreviewView.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/FileNameComponent.h"
#include "media/CaptureInput.h"

#include <cmath>
#include <filesystem>

namespace pollaris {

fnd::Error PLQCaptureError(const std::string& key, long code) {
    return fnd::Error::described(fnd::CocoaError::domain, code, PLQLocalizedString(key));
}

std::optional<fnd::URL> PLQCaptureFileURL(const fnd::URL& outputDirectory, std::string_view identifier,
                                          std::string_view extension) {
    const auto name = fnd::safeFileNameComponent(identifier) + "." + std::string(extension);
    auto directory = std::filesystem::path(outputDirectory.path()).lexically_normal();
    // A trailing slash leaves an empty last component. Dropping it turns /tmp/out/ into /tmp/out,
    // the form that parent_path gives for the target, so the comparison below can match.
    if (!directory.has_filename()) {
        directory = directory.parent_path();
    }
    const auto target = (directory / name).lexically_normal();
    // The file must lie directly in the directory. For /tmp/out, a name of a/b.jpg has the parent
    // /tmp/out/a and ../b.jpg has /tmp, so both give none.
    if (target.parent_path() != directory) {
        return std::nullopt;
    }
    return fnd::URL::fileURLWithPath(target.string());
}

void PLQCaptureCameraPreviewView::initPreview(const std::shared_ptr<ui::View>& templateParent) {
    previewLayer_ = media::CaptureVideoPreviewLayer::create();
    previewLayer_->setVideoGravity(media::LayerVideoGravity::resizeAspectFill);
    // Below every subview's layer: the template (and the captured image) are drawn over the camera picture.
    layer()->insertSublayer(previewLayer_, 0);

    templateImageView_ = PLQTintedImageView::create();
    templateImageView_->setContentMode(ui::ContentMode::scaleAspectFit);
    templateImageView_->setShouldApplyTint(true);
    // Starts both hidden and transparent, so that the first showing fades in from alpha 0.
    templateImageView_->setHidden(true);
    templateImageView_->setAlpha(0);
    templateImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    templateParent->addSubview(templateImageView_);
    setTranslatesAutoresizingMaskIntoConstraints(false);

    const auto& t = templateImageView_;
    // The edges start flush with the parent's. The constraints are kept because updateInsets later
    // changes only their constants.
    topInset_ = t->topAnchor().constraintEqualTo(templateParent->topAnchor());
    leftInset_ = t->leftAnchor().constraintEqualTo(templateParent->leftAnchor());
    bottomInset_ = t->bottomAnchor().constraintEqualTo(templateParent->bottomAnchor());
    rightInset_ = t->rightAnchor().constraintEqualTo(templateParent->rightAnchor());
    ui::LayoutConstraint::activate({topInset_, leftInset_, bottomInset_, rightInset_});
}

media::CaptureVideoOrientation PLQCaptureCameraPreviewView::videoOrientation() const {
    const auto& connection = previewLayer_->connection();
    return connection ? connection->videoOrientation() : media::CaptureVideoOrientation::portrait;
}

void PLQCaptureCameraPreviewView::setVideoOrientation(media::CaptureVideoOrientation orientation) {
    // Without a connection the orientation is dropped, not remembered, so it must be set again
    // once there is one.
    if (const auto& connection = previewLayer_->connection()) {
        connection->setVideoOrientation(orientation);
    }
}

void PLQCaptureCameraPreviewView::setTemplateImageInsets(const ui::EdgeInsets& insets) {
    templateImageInsets_ = insets;
    // The new fractions take effect at the next layout pass, through updateInsets.
    setNeedsLayout();
}

void PLQCaptureCameraPreviewView::setTemplateImageHidden(bool hidden) {
    // Held weakly so that a running fade does not keep the template view alive.
    std::weak_ptr<PLQTintedImageView> weakTemplate = templateImageView_;
    // A hidden view draws nothing, so showing must unhide before the fade, while hiding waits
    // until the fade has ended.
    if (!hidden) {
        templateImageView_->setHidden(false);
    }
    ui::View::animate(
        0.15,
        [weakTemplate, hidden] {
            if (auto view = weakTemplate.lock()) {
                view->setAlpha(hidden ? 0 : 1);
            }
        },
        [weakTemplate, hidden](bool) {
            if (auto view = weakTemplate.lock()) {
                view->setHidden(hidden);
            }
        });
}

ui::EdgeInsets PLQCaptureCameraPreviewView::getPreviewLayerContentFrameInsets() const {
    const auto& session = previewLayer_->session();
    const auto inputs = session ? session->inputs() : std::vector<std::shared_ptr<media::CaptureInput>>{};
    if (inputs.empty()) {
        return {};
    }
    // Only the first input is looked at, so the camera has to be the session's first input.
    auto deviceInput = std::dynamic_pointer_cast<media::CaptureDeviceInput>(inputs.front());
    if (!deviceInput) {
        return {};
    }
    const auto dimensions = deviceInput->device()->activeFormat().dimensions;
    const auto orientation = videoOrientation();
    const bool landscape = orientation == media::CaptureVideoOrientation::landscapeRight ||
                           orientation == media::CaptureVideoOrientation::landscapeLeft;
    // The format's dimensions are those of a landscape picture, so portrait swaps them: 1920 by
    // 1080 becomes 1080 by 1920.
    const ui::Size aspect = landscape ? ui::Size{double(dimensions.width), double(dimensions.height)}
                                      : ui::Size{double(dimensions.height), double(dimensions.width)};
    const auto frame = previewLayer_->frame();
    // The fitted rectangle is centred. A 1080 by 1920 picture in a 400 by 800 frame becomes 400 by
    // about 711.1, giving insets of about 44.4 at top and bottom and 0 at the sides.
    const auto content = media::makeRectWithAspectRatioInsideRect(aspect, frame);
    return {content.minY() - frame.minY(), content.minX() - frame.minX(), frame.maxY() - content.maxY(),
            frame.maxX() - content.maxX()};
}

void PLQCaptureCameraPreviewView::updateInsets() {
    const auto content = getPreviewLayerContentFrameInsets();
    // Setting margins can ask for another layout pass, so equal values are skipped to keep layout
    // from triggering itself.
    if (content != layoutMargins()) {
        setLayoutMargins(content);
    }
    const auto frame = previewLayer_->frame();
    const double width = frame.width() - (content.left + content.right);
    const double height = frame.height() - (content.top + content.bottom);
    const auto apply = [](const ui::LayoutConstraintPtr& constraint, double constant) {
        if (constraint->constant() != constant) {
            constraint->setConstant(constant);
        }
    };
    // Rounded to whole points: a top fraction of 0.1 on a content height of 711.1 gives 71.
    apply(topInset_, std::round(height * templateImageInsets_.top));
    apply(leftInset_, std::round(width * templateImageInsets_.left));
    // Negative, because a positive constant would push the template's bottom edge below the
    // parent's; the right edge works the same way.
    apply(bottomInset_, -std::round(height * templateImageInsets_.bottom));
    apply(rightInset_, -std::round(width * templateImageInsets_.right));
}

void PLQCaptureCameraPreviewView::layoutSubviews() {
    Subclass::layoutSubviews();
    // Both pages place the preview at their origin, so its frame covers the view.
    previewLayer_->setFrame(frame());
    // Has to follow setFrame, since the insets are worked out from the layer's frame.
    updateInsets();
}

// --- PLQImageCaptureCameraPreviewView

std::shared_ptr<PLQImageCaptureCameraPreviewView> PLQImageCaptureCameraPreviewView::create() {
    auto view = std::make_shared<PLQImageCaptureCameraPreviewView>();
    view->capturedImageView_ = std::make_shared<ui::ImageView>();
    const auto& captured = view->capturedImageView_;
    captured->setContentMode(ui::ContentMode::scaleAspectFit);
    captured->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(captured);
    // The photo view is the template's parent, so the template also lies over a captured photo. It
    // must already be a subview here, because the constraints are activated at once.
    view->initPreview(captured);
    for (const auto& item : std::vector<std::shared_ptr<ui::View>>{view->templateImageView(), captured}) {
        for (auto axis : {ui::LayoutAxis::horizontal, ui::LayoutAxis::vertical}) {
            // At priority 0 the images' own sizes have no say, so a large photo cannot stretch the
            // preview; the edge constraints decide.
            item->setContentHuggingPriority(ui::LayoutPriority(0), axis);
            item->setContentCompressionResistancePriority(ui::LayoutPriority(0), axis);
        }
    }
    const std::map<std::string, std::shared_ptr<ui::View>> views{{"capturedImageView", captured}};
    // The hyphens at the edges stand for the view's layout margins, so the photo follows the
    // content insets that updateInsets sets.
    for (const char* format : {"V:|-[capturedImageView]-|", "H:|-[capturedImageView]-|"}) {
        ui::LayoutConstraint::activate(ui::LayoutConstraint::constraintsWithVisualFormat(format, {}, {}, views));
    }
    return view;
}

void PLQImageCaptureCameraPreviewView::setCapturedImage(std::shared_ptr<ui::Image> image) {
    // Must come before the move below, which leaves image null. A null image brings the live
    // picture back.
    previewLayer()->setHidden(image != nullptr);
    capturedImageView_->setImage(std::move(image));
}

std::optional<std::string> PLQImageCaptureCameraPreviewView::accessibilityLabel() const {
    return PLQLocalizedString(capturedImage() ? "AX_IMAGE_CAPTURED_LABEL" : "AX_IMAGE_CAPTURE_LABEL");
}

ui::AccessibilityTraits PLQImageCaptureCameraPreviewView::accessibilityTraits() const {
    return Subclass::accessibilityTraits() | ui::AccessibilityTraits::image;
}

// --- PLQVideoCaptureCameraPreviewView

std::shared_ptr<PLQVideoCaptureCameraPreviewView> PLQVideoCaptureCameraPreviewView::create() {
    auto view = std::make_shared<PLQVideoCaptureCameraPreviewView>();
    // The view is its own template parent here, as it has no photo view to hang the template on.
    view->initPreview(view);
    return view;
}

void PLQVideoCaptureCameraPreviewView::setVideoFileURL(std::optional<fnd::URL> url) {
    // Passing none shows the live layer again.
    previewLayer()->setHidden(url.has_value());
    videoFileURL_ = std::move(url);
}

std::optional<std::string> PLQVideoCaptureCameraPreviewView::accessibilityLabel() const {
    return PLQLocalizedString("AX_VIDEO_CAPTURE_LABEL");
}

ui::AccessibilityTraits PLQVideoCaptureCameraPreviewView::accessibilityTraits() const {
    // This trait keeps VoiceOver from speaking over the recording that activating the element
    // starts.
    return Subclass::accessibilityTraits() | ui::AccessibilityTraits::startsMediaSession;
}

} // namespace pollaris
