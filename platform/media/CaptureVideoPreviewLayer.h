#pragma once

#include "media/CaptureConnection.h"
#include "media/FrameSource.h"
#include "ui/Geometry.h"
#include "ui/Layer.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>

namespace media {

class CaptureSession;

enum class LayerVideoGravity { resize, resizeAspect, resizeAspectFill };

// The layer contents' gravity that places video the same way.
ui::ContentsGravity videoContentsGravity(LayerVideoGravity gravity);

// The largest rectangle of the aspect ratio that fits inside the bounding rectangle, centred in it. An aspect ratio
// without area gives an empty rectangle at the centre.
ui::Rect makeRectWithAspectRatioInsideRect(ui::Size aspectRatio, const ui::Rect& boundingRect);

// How a frame in the camera's own orientation is turned to be shown upright for a connection's orientation.
ui::Image::Orientation imageOrientation(CaptureVideoOrientation orientation);

// The connection orientation that keeps the picture upright in a scene of that interface orientation; none while
// the scene's orientation is unknown.
std::optional<CaptureVideoOrientation> captureVideoOrientation(ui::InterfaceOrientation orientation);

// Shows what a session's camera sees: its contents are the latest frame, turned for its connection's orientation
// and placed by its gravity, so that a screen with a preview renders like any other. Holds its session; main thread.
class CaptureVideoPreviewLayer : public ui::Layer {
public:
    static std::shared_ptr<CaptureVideoPreviewLayer> create(const std::shared_ptr<CaptureSession>& session = nullptr);
    ~CaptureVideoPreviewLayer() override;

    const std::shared_ptr<CaptureSession>& session() const { return session_; }
    // Drops the frame of an earlier session. Called off the main thread, it takes effect on the main queue.
    void setSession(const std::shared_ptr<CaptureSession>& session);

    // Aspect until set.
    LayerVideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(LayerVideoGravity gravity);

    // The connection to the session's camera; none without a session or a camera in it.
    const std::shared_ptr<CaptureConnection>& connection() const { return connection_; }

protected:
    CaptureVideoPreviewLayer();
    CaptureVideoPreviewLayer(const CaptureVideoPreviewLayer& other);
    std::shared_ptr<ui::Layer> cloneState() const override;

private:
    friend class CaptureSession;
    // From the session: on the main queue.
    void showFrame(const VideoFrame& frame);
    void inputsChanged();

    std::shared_ptr<CaptureSession> session_;
    std::shared_ptr<CaptureConnection> connection_;
    LayerVideoGravity gravity_ = LayerVideoGravity::resizeAspect;
};

} // namespace media
