#pragma once

#include "dispatch/Clock.h"
#include "media/CaptureInput.h"
#include "media/CaptureOutput.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace media {

class CaptureVideoPreviewLayer;

// Runs inputs into outputs. While running, its camera's frame source gives one frame per 1/rate of the dispatch
// clock; the frames are due on the main queue, which hands them to the outputs and preview layers. Configuration,
// start and stop may be called from any thread (the screens use a serial queue of their own).
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
public:
    enum class Preset { high, medium, low, photo, inputPriority };
    // Numbered as the platform numbers them.
    enum class InterruptionReason {
        videoDeviceNotAvailableInBackground = 1,
        audioDeviceInUseByAnotherClient = 2,
        videoDeviceInUseByAnotherClient = 3,
        videoDeviceNotAvailableWithMultipleForegroundApps = 4,
        videoDeviceNotAvailableDueToSystemPressure = 5,
    };

    // Posted by the default notification centre with the session as the object. Started: on the thread that started
    // it. Interrupted: the reason (an InterruptionReason) under interruptionReasonKey.
    static constexpr std::string_view didStartRunningNotification = "AVCaptureSessionDidStartRunningNotification";
    static constexpr std::string_view wasInterruptedNotification = "AVCaptureSessionWasInterruptedNotification";
    static constexpr std::string_view interruptionEndedNotification = "AVCaptureSessionInterruptionEndedNotification";
    static constexpr std::string_view interruptionReasonKey = "AVCaptureSessionInterruptionReasonKey";

    static std::shared_ptr<CaptureSession> create();
    ~CaptureSession();

    Preset sessionPreset() const;
    bool canSetSessionPreset(Preset preset) const;
    void setSessionPreset(Preset preset);
    bool automaticallyConfiguresCaptureDeviceForWideColor() const;
    void setAutomaticallyConfiguresCaptureDeviceForWideColor(bool configures);

    // Changes take effect at once; the pair only brackets them, as callers of the platform write it.
    void beginConfiguration();
    void commitConfiguration();

    // One input per media type; an input or output belongs to one session. A camera added to (or taken from) a running
    // session starts (or ends) its frames at once.
    bool canAddInput(const std::shared_ptr<CaptureInput>& input) const;
    void addInput(const std::shared_ptr<CaptureInput>& input);
    void removeInput(const std::shared_ptr<CaptureInput>& input);
    std::vector<std::shared_ptr<CaptureInput>> inputs() const;
    bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
    void addOutput(const std::shared_ptr<CaptureOutput>& output);
    void removeOutput(const std::shared_ptr<CaptureOutput>& output);
    std::vector<std::shared_ptr<CaptureOutput>> outputs() const;

    // Synchronous, as on the platform.
    void startRunning();
    void stopRunning();
    // Running and not interrupted.
    bool isRunning() const;
    bool isInterrupted() const;

    // The camera's last frame while running, or none.
    std::optional<VideoFrame> latestFrame() const;
    // The session's camera input, if any.
    std::shared_ptr<CaptureDeviceInput> videoDeviceInput() const;
    std::shared_ptr<CaptureDeviceInput> audioDeviceInput() const;

    // Test hooks: the system takes the camera away (no frames until the end) or gives it back. The notifications are
    // posted on the calling thread.
    void simulateInterruption(InterruptionReason reason);
    void simulateInterruptionEnded();

    struct Private {};
    explicit CaptureSession(Private) {}

private:
    friend class CaptureVideoPreviewLayer;
    friend class CaptureOutput;

    static std::shared_ptr<CaptureSession> sessionOf(const CaptureOutput& output);

    template <class T> void setMember(const std::shared_ptr<T>& item, bool member);
    template <class T> static bool isMember(const std::shared_ptr<T>& item);
    // Under the lock.
    std::shared_ptr<CaptureDeviceInput> deviceInput(MediaType mediaType) const;
    void rebuildConnections();
    // A running session shows the frames of the camera it has now.
    void cameraChanged();
    void attachPreviewLayer(const std::shared_ptr<CaptureVideoPreviewLayer>& layer);
    void detachPreviewLayer(const CaptureVideoPreviewLayer* layer);
    void scheduleFrame(std::uint64_t generation, std::uint64_t index);
    void deliverFrame(std::uint64_t generation, std::uint64_t index, dispatch::Clock::TimePoint due);

    mutable std::mutex mutex_;
    Preset preset_ = Preset::high;
    bool wideColor_ = true;
    int configurationDepth_ = 0;
    std::vector<std::shared_ptr<CaptureInput>> inputs_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    std::vector<std::weak_ptr<CaptureVideoPreviewLayer>> previewLayers_;
    bool running_ = false;
    bool interrupted_ = false;
    std::uint64_t generation_ = 0;
    dispatch::Clock::TimePoint start_{};
    std::shared_ptr<FrameSource> source_;
    std::optional<VideoFrame> latest_;
};

} // namespace media
