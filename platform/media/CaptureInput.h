#pragma once

#include "foundation/Error.h"
#include "media/CaptureDevice.h"

#include <expected>
#include <memory>

namespace media {

class CaptureSession;

// A source of media for a capture session.
class CaptureInput : public std::enable_shared_from_this<CaptureInput> {
public:
    virtual ~CaptureInput() = default;
    virtual MediaType mediaType() const = 0;

private:
    friend class CaptureSession;
    // The session it belongs to; guarded by the membership lock of the sessions.
    std::weak_ptr<CaptureSession> session_;
};

// A camera or microphone as the input of a session.
class CaptureDeviceInput : public CaptureInput {
public:
    // Fails with the platform's not-authorised error when access to the device's media type is not granted.
    static std::expected<std::shared_ptr<CaptureDeviceInput>, fnd::Error>
    create(const std::shared_ptr<CaptureDevice>& device);

    const std::shared_ptr<CaptureDevice>& device() const { return device_; }
    MediaType mediaType() const override;

    struct Private {};
    CaptureDeviceInput(Private, std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}

private:
    std::shared_ptr<CaptureDevice> device_;
};

} // namespace media
