#pragma once

#include "Pollaris/Common/Model/PLQStep.h"
#include "foundation/Number.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// Camera positions and torch modes, numbered as the capture platform numbers them.
enum class PLQCaptureDevicePosition : std::int64_t { unspecified = 0, back = 1, front = 2 };
enum class PLQTorchMode : std::int64_t { off = 0, on = 1, automatic = 2 };

// Takes a photo, optionally over a template drawn on the preview. Optional, back camera, best quality.
class PLQImageCaptureStep : public PLQStepSubclass<PLQImageCaptureStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQImageCaptureStepViewController"; }

    std::shared_ptr<ui::Image> templateImage;
    ui::EdgeInsets templateImageInsets;
    std::optional<std::string> accessibilityInstructions;
    std::optional<std::string> accessibilityHint;
    // Copied and archived, but two steps that differ only here are equal.
    std::optional<std::string> accessibilityImagePickerHint;
    bool captureRaw = false;
    PLQCaptureDevicePosition devicePosition = PLQCaptureDevicePosition::unspecified;
    // Neither archived, copied nor compared: copies and restored steps have the best quality again.
    double compressionQuality = 1.0;
    bool showGalleryOption = false;

    static void describe(fnd::ClassBuilder<PLQImageCaptureStep>& c);

protected:
    void initWithIdentifier(std::string identifier) override;
};

// Records a video of at most `duration` seconds.
class PLQVideoCaptureStep : public PLQStepSubclass<PLQVideoCaptureStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQVideoCaptureStepViewController"; }
    bool isAudioMute() const { return audioMute; }

    std::shared_ptr<ui::Image> templateImage;
    ui::EdgeInsets templateImageInsets;
    std::shared_ptr<fnd::Number> duration;
    bool audioMute = false;
    PLQTorchMode torchMode = PLQTorchMode::off;
    PLQCaptureDevicePosition devicePosition = PLQCaptureDevicePosition::unspecified;
    std::optional<std::string> accessibilityInstructions;
    std::optional<std::string> accessibilityHint;

    static void describe(fnd::ClassBuilder<PLQVideoCaptureStep>& c);

protected:
    void initWithIdentifier(std::string identifier) override;
};

} // namespace pollaris
