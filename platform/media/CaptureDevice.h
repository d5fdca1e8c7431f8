#pragma once

#include "foundation/Error.h"
#include "media/CaptureTypes.h"
#include "media/FrameSource.h"
#include "media/MetadataObject.h"

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace media {

// What a test or host registers: one camera or microphone of the device.
struct CaptureDeviceDescription {
    std::string name = "Camera";
    CaptureDeviceType deviceType = CaptureDeviceType::builtInWideAngleCamera;
    CaptureDevicePosition position = CaptureDevicePosition::back;
    // The camera's pictures; its dimensions are the active format's. None for a microphone.
    std::shared_ptr<FrameSource> frameSource;
    bool hasTorch = false;
    bool hasFlash = false;
    // Whether the photo output offers RAW capture with this camera.
    bool supportsRaw = false;
    // The code types a metadata output can find with this camera; every type when none are listed.
    std::optional<std::vector<MetadataObjectType>> metadataObjectTypes;
    // lockForConfiguration fails, as when another app holds the camera.
    bool lockFails = false;
};

struct CaptureDeviceFormat {
    VideoDimensions dimensions;
    double maxFrameRate = 0;
};

// A camera or microphone of the device, standing in: the devices are those registered with CaptureDeviceRegistry.
// Thread-safe.
class CaptureDevice : public std::enable_shared_from_this<CaptureDevice> {
public:
    // The first registered device of the media type, or of the type and position (unspecified: any position).
    static std::shared_ptr<CaptureDevice> defaultDevice(MediaType mediaType);
    static std::shared_ptr<CaptureDevice> defaultDevice(CaptureDeviceType deviceType, MediaType mediaType,
                                                        CaptureDevicePosition position);

    // Authorised unless the registry scripts otherwise for the media type.
    static AuthorizationStatus authorizationStatus(MediaType mediaType);
    // Answers on a background queue: whether access is granted. An undetermined status takes the scripted answer
    // and becomes authorised or denied.
    static void requestAccess(MediaType mediaType, std::function<void(bool granted)> handler);

    const std::string& uniqueID() const { return uniqueID_; }
    const std::string& localizedName() const { return description_.name; }
    CaptureDeviceType deviceType() const { return description_.deviceType; }
    CaptureDevicePosition position() const { return description_.position; }
    bool hasMediaType(MediaType mediaType) const;
    const std::shared_ptr<FrameSource>& frameSource() const { return description_.frameSource; }
    CaptureDeviceFormat activeFormat() const;
    bool supportsRaw() const { return description_.supportsRaw; }
    const std::optional<std::vector<MetadataObjectType>>& metadataObjectTypes() const {
        return description_.metadataObjectTypes;
    }
    bool hasFlash() const { return description_.hasFlash; }

    bool hasTorch() const { return description_.hasTorch; }
    bool isTorchModeSupported(CaptureTorchMode mode) const;
    CaptureTorchMode torchMode() const;
    // Only while locked for configuration and for a supported mode; otherwise NSInvalidArgumentException (unlocked:
    // NSGenericException), as on the platform.
    void setTorchMode(CaptureTorchMode mode);

    // Fails with the platform's error when the camera cannot be had.
    std::expected<void, fnd::Error> lockForConfiguration();
    void unlockForConfiguration();
    bool isLockedForConfiguration() const;

    struct Private {};
    CaptureDevice(Private, std::string uniqueID, CaptureDeviceDescription description);

private:
    const std::string uniqueID_;
    const CaptureDeviceDescription description_;
    mutable std::mutex mutex_;
    CaptureTorchMode torchMode_ = CaptureTorchMode::off;
    int locks_ = 0;
};

// The process-wide list of devices and the scripted camera and microphone permissions. Empty and authorised at
// start; tests reset it.
class CaptureDeviceRegistry {
public:
    static std::shared_ptr<CaptureDevice> add(CaptureDeviceDescription description);
    static void remove(const std::shared_ptr<CaptureDevice>& device);
    static std::vector<std::shared_ptr<CaptureDevice>> devices();

    static void setAuthorizationStatus(MediaType mediaType, AuthorizationStatus status);
    // What the user answers when asked while the status is not determined (granted unless set).
    static void setAccessRequestAnswer(MediaType mediaType, bool granted);

    // No devices, everything authorised.
    static void reset();
};

// The registered devices of the types, media type and position (unspecified: any), in registration order.
class CaptureDeviceDiscoverySession {
public:
    static std::shared_ptr<CaptureDeviceDiscoverySession> create(std::vector<CaptureDeviceType> deviceTypes,
                                                                 MediaType mediaType, CaptureDevicePosition position);
    const std::vector<std::shared_ptr<CaptureDevice>>& devices() const { return devices_; }

private:
    std::vector<std::shared_ptr<CaptureDevice>> devices_;
};

} // namespace media
