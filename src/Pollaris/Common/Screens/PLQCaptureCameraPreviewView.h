#pragma once

#include "Pollaris/Common/Views/PLQTintedImageView.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "media/CaptureSession.h"
#include "media/CaptureVideoPreviewLayer.h"
#include "ui/ImageView.h"
#include "ui/LayoutConstraint.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pollaris {

// What both capture pages' camera previews share: the live picture filling the view, and a tinted template laid over
// the part of the picture that the camera really fills, at insets given as fractions of that part. Main thread,
// except that a session may be given from the capture screens' session queue.
class PLQCaptureCameraPreviewView : public fnd::Subclass<PLQCaptureCameraPreviewView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQCaptureCameraPreviewView>& builder) {
        builder.name("PLQCaptureCameraPreviewView");
    }
    using Subclass::Subclass;

    const std::shared_ptr<media::CaptureVideoPreviewLayer>& previewLayer() const { return previewLayer_; }
    const std::shared_ptr<PLQTintedImageView>& templateImageView() const { return templateImageView_; }

    const std::shared_ptr<media::CaptureSession>& session() const { return previewLayer_->session(); }
    void setSession(const std::shared_ptr<media::CaptureSession>& session) { previewLayer_->setSession(session); }
    // Of the preview's connection; portrait without one.
    media::CaptureVideoOrientation videoOrientation() const;
    void setVideoOrientation(media::CaptureVideoOrientation orientation);

    const std::shared_ptr<ui::Image>& templateImage() const { return templateImageView_->image(); }
    void setTemplateImage(std::shared_ptr<ui::Image> image) { templateImageView_->setImage(std::move(image)); }
    // Fractions of the content rectangle's height (top, bottom) and width (left, right).
    const ui::EdgeInsets& templateImageInsets() const { return templateImageInsets_; }
    void setTemplateImageInsets(const ui::EdgeInsets& insets);
    bool templateImageHidden() const { return templateImageView_->isHidden(); }
    // Fades the template in or out over 0.15 s; the hidden flag follows at the end.
    void setTemplateImageHidden(bool hidden);

    // Where the camera's picture lies inside the preview layer, as insets from its frame; zero without a camera.
    ui::EdgeInsets getPreviewLayerContentFrameInsets() const;
    // The content insets become the layout margins, the template's fractions constants of its edge constraints.
    void updateInsets();
    void layoutSubviews() override;

    const ui::LayoutConstraintPtr& templateImageViewTopInsetConstraint() const { return topInset_; }
    const ui::LayoutConstraintPtr& templateImageViewLeftInsetConstraint() const { return leftInset_; }
    const ui::LayoutConstraintPtr& templateImageViewBottomInsetConstraint() const { return bottomInset_; }
    const ui::LayoutConstraintPtr& templateImageViewRightInsetConstraint() const { return rightInset_; }

protected:
    // The layer and the template view; `templateParent` is the view whose edges the template follows.
    void initPreview(const std::shared_ptr<ui::View>& templateParent);

private:
    std::shared_ptr<media::CaptureVideoPreviewLayer> previewLayer_;
    std::shared_ptr<PLQTintedImageView> templateImageView_;
    ui::LayoutConstraintPtr topInset_, leftInset_, bottomInset_, rightInset_;
    ui::EdgeInsets templateImageInsets_;
};

// The image capture page's preview: a captured photo takes the live picture's place.
class PLQImageCaptureCameraPreviewView
    : public fnd::Subclass<PLQImageCaptureCameraPreviewView, PLQCaptureCameraPreviewView> {
public:
    static void describe(fnd::ClassBuilder<PLQImageCaptureCameraPreviewView>& builder) {
        builder.name("PLQImageCaptureCameraPreviewView");
    }
    static std::shared_ptr<PLQImageCaptureCameraPreviewView> create();
    using Subclass::Subclass;

    const std::shared_ptr<ui::ImageView>& capturedImageView() const { return capturedImageView_; }
    const std::shared_ptr<ui::Image>& capturedImage() const { return capturedImageView_->image(); }
    // Hides the live picture exactly while an image is shown.
    void setCapturedImage(std::shared_ptr<ui::Image> image);

    bool isAccessibilityElement() const override { return true; }
    std::optional<std::string> accessibilityLabel() const override;
    ui::AccessibilityTraits accessibilityTraits() const override;

private:
    std::shared_ptr<ui::ImageView> capturedImageView_;
};

// The video capture page's preview: a recorded video (which the page's player shows) hides the live picture.
class PLQVideoCaptureCameraPreviewView
    : public fnd::Subclass<PLQVideoCaptureCameraPreviewView, PLQCaptureCameraPreviewView> {
public:
    static void describe(fnd::ClassBuilder<PLQVideoCaptureCameraPreviewView>& builder) {
        builder.name("PLQVideoCaptureCameraPreviewView");
    }
    static std::shared_ptr<PLQVideoCaptureCameraPreviewView> create();
    using Subclass::Subclass;

    const std::optional<fnd::URL>& videoFileURL() const { return videoFileURL_; }
    void setVideoFileURL(std::optional<fnd::URL> url);

    // Only while no video is shown.
    bool isAccessibilityElement() const override { return !videoFileURL_.has_value(); }
    std::optional<std::string> accessibilityLabel() const override;
    ui::AccessibilityTraits accessibilityTraits() const override;

private:
    std::optional<fnd::URL> videoFileURL_;
};

// A camera or file failure of the capture screens: the Cocoa domain, the code, and the localised text of the key.
fnd::Error PLQCaptureError(const std::string& key, long code);
inline constexpr long PLQCaptureCameraErrorCode = 3328;
inline constexpr long PLQCaptureFileErrorCode = 514;

// The file a capture screen writes for a step: the identifier made one safe file name with the extension, inside
// the output directory; none when no such file lies inside it.
std::optional<fnd::URL> PLQCaptureFileURL(const fnd::URL& outputDirectory, std::string_view identifier,
                                          std::string_view extension);

} // namespace pollaris
