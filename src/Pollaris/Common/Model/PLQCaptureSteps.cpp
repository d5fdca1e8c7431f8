/*
 * Registers the properties of the photo and video capture steps with the class system and gives
 * new steps their starting values. Each describe() names its class and says how the members take
 * part in archiving, copying, comparing and hashing, while initWithIdentifier() sets what a newly
 * identified step begins with. A step that has not been through that method holds the plainer
 * defaults written in its class.
 */
#include "Pollaris/Common/Model/PLQCaptureSteps.h"

#include "ui/GeometryValues.h"
#include "ui/ImageValue.h"

namespace pollaris {

using fnd::Prop;

void PLQImageCaptureStep::describe(fnd::ClassBuilder<PLQImageCaptureStep>& c) {
    blankFactory(c);
    // The hash is the step's own: equal capture steps hash alike because nothing of theirs is hashed.
    const Prop unhashed = Prop::all - Prop::hashed;
    // For members that travel with copies and archives but not with equality: two steps that
    // differ only in showGalleryOption still compare equal.
    const Prop uncompared = Prop::archived | Prop::copied;
    c.name("PLQImageCaptureStep")
        .property("templateImage", &PLQImageCaptureStep::templateImage, unhashed)
        .property("templateImageInsets", &PLQImageCaptureStep::templateImageInsets, unhashed)
        .property("accessibilityInstructions", &PLQImageCaptureStep::accessibilityInstructions, unhashed)
        .property("accessibilityHint", &PLQImageCaptureStep::accessibilityHint, unhashed)
        .property("accessibilityImagePickerHint", &PLQImageCaptureStep::accessibilityImagePickerHint, uncompared)
        .property("captureRaw", &PLQImageCaptureStep::captureRaw, unhashed)
        .property("devicePosition", &PLQImageCaptureStep::devicePosition, unhashed)
        .property("compressionQuality", &PLQImageCaptureStep::compressionQuality, Prop::none)
        .property("showGalleryOption", &PLQImageCaptureStep::showGalleryOption, uncompared);
}

void PLQImageCaptureStep::initWithIdentifier(std::string identifier) {
    // The base goes first, so the values below are written last and win over whatever it set.
    Subclass::initWithIdentifier(std::move(identifier));
    optional = true;
    devicePosition = PLQCaptureDevicePosition::back;
    compressionQuality = 1.0;
    showGalleryOption = false;
}

// The insets are compared but not hashed, so two steps that differ only there are unequal yet can
// share a hash.
void PLQVideoCaptureStep::describe(fnd::ClassBuilder<PLQVideoCaptureStep>& c) {
    blankFactory(c);
    c.name("PLQVideoCaptureStep")
        .property("templateImage", &PLQVideoCaptureStep::templateImage)
        .property("templateImageInsets", &PLQVideoCaptureStep::templateImageInsets, Prop::all - Prop::hashed)
        .property("duration", &PLQVideoCaptureStep::duration)
        .property("audioMute", &PLQVideoCaptureStep::audioMute)
        .property("torchMode", &PLQVideoCaptureStep::torchMode)
        .property("devicePosition", &PLQVideoCaptureStep::devicePosition)
        .property("accessibilityInstructions", &PLQVideoCaptureStep::accessibilityInstructions)
        .property("accessibilityHint", &PLQVideoCaptureStep::accessibilityHint);
}

void PLQVideoCaptureStep::initWithIdentifier(std::string identifier) {
    Subclass::initWithIdentifier(std::move(identifier));
    optional = true;
    // 120 seconds, that is two minutes. The pointer is null in a step that has not come through
    // here.
    duration = fnd::Number::integer(120);
    audioMute = false;
    torchMode = PLQTorchMode::automatic;
    devicePosition = PLQCaptureDevicePosition::back;
}

} // namespace pollaris
