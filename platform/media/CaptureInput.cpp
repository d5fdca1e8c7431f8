/*
 * Wraps a capture device as a session input, once the app's permission for its media type has been
 * checked.
 */
#include "media/CaptureInput.h"

namespace media {

std::expected<std::shared_ptr<CaptureDeviceInput>, fnd::Error>
CaptureDeviceInput::create(const std::shared_ptr<CaptureDevice>& device) {
    if (!device) {
        return std::unexpected(AVError::make(AVError::unknown, "No capture device was given."));
    }
    // A device is either audio or video by its type, so one that is not audio is video.
    const auto mediaType = device->hasMediaType(MediaType::audio) ? MediaType::audio : MediaType::video;
    // An undetermined status is refused too. Nothing here asks the user, so requestAccess has to
    // settle the status first.
    if (CaptureDevice::authorizationStatus(mediaType) != AuthorizationStatus::authorized) {
        return std::unexpected(AVError::make(AVError::applicationIsNotAuthorizedToUseDevice,
                                             mediaType == MediaType::audio
                                                 ? "The app is not authorized to use the microphone."
                                                 : "The app is not authorized to use the camera."));
    }
    return std::make_shared<CaptureDeviceInput>(Private{}, device);
}

MediaType CaptureDeviceInput::mediaType() const {
    return device_->hasMediaType(MediaType::audio) ? MediaType::audio : MediaType::video;
}

} // namespace media
