#pragma once

#include "media/CaptureTypes.h"

#include <atomic>
#include <memory>

namespace media {

class CaptureInput;
class CaptureOutput;
class CaptureSession;

// Joins one input of a session to one output (or to a preview layer). Active only while its session runs.
// Thread-safe.
class CaptureConnection {
public:
    CaptureConnection(std::shared_ptr<CaptureInput> input, std::weak_ptr<CaptureOutput> output,
                      std::weak_ptr<CaptureSession> session);

    MediaType mediaType() const;
    const std::shared_ptr<CaptureInput>& input() const { return input_; }
    std::shared_ptr<CaptureOutput> output() const { return output_.lock(); }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Enabled, and its session is running.
    bool isActive() const;

    bool isVideoOrientationSupported() const;
    // Portrait until set.
    CaptureVideoOrientation videoOrientation() const { return orientation_; }
    void setVideoOrientation(CaptureVideoOrientation orientation) { orientation_ = orientation; }

private:
    friend class CaptureSession;
    std::shared_ptr<CaptureInput> input_;
    std::weak_ptr<CaptureOutput> output_;
    std::weak_ptr<CaptureSession> session_;
    std::atomic<bool> enabled_{true};
    std::atomic<CaptureVideoOrientation> orientation_{CaptureVideoOrientation::portrait};
};

} // namespace media
