/*
 * Shows a session's camera frames as the contents of a layer, and maps gravities and orientations
 * between the media and ui types. Setting a session detaches the layer from the old one, attaches
 * it to the new one, builds the connection and then shows the latest frame; that order matters,
 * because the frame is turned by the connection's orientation. Later the session calls in with new
 * frames and changed inputs. Work on the layer's state that arrives on another thread is passed to
 * the main queue.
 */
#include "media/CaptureVideoPreviewLayer.h"

#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "media/CaptureSession.h"

#include <algorithm>

namespace media {

ui::ContentsGravity videoContentsGravity(LayerVideoGravity gravity) {
    switch (gravity) {
    case LayerVideoGravity::resize:
        return ui::ContentsGravity::resize;
    case LayerVideoGravity::resizeAspect:
        return ui::ContentsGravity::resizeAspect;
    case LayerVideoGravity::resizeAspectFill:
        return ui::ContentsGravity::resizeAspectFill;
    }
    // Reached only by a value outside the enumerators; it falls back to the gravity a new layer
    // starts with.
    return ui::ContentsGravity::resizeAspect;
}

ui::Rect makeRectWithAspectRatioInsideRect(ui::Size aspectRatio, const ui::Rect& boundingRect) {
    const ui::Point centre{boundingRect.midX(), boundingRect.midY()};
    // Written as negated comparisons so that NaN is turned away too, before the divisions below.
    if (!(aspectRatio.width > 0) || !(aspectRatio.height > 0)) {
        return ui::Rect(centre, ui::Size{});
    }
    // The smaller ratio is the side that runs out first. A 16 by 9 aspect in a 100 by 100
    // rectangle at the origin gives min(6.25, 11.1) = 6.25, so the size is 100 by 56.25 and y is
    // 50 - 28.125 = 21.875.
    const double scale =
        std::min(boundingRect.width() / aspectRatio.width, boundingRect.height() / aspectRatio.height);
    const ui::Size size{aspectRatio.width * scale, aspectRatio.height * scale};
    return ui::Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
}

std::optional<CaptureVideoOrientation> captureVideoOrientation(ui::InterfaceOrientation orientation) {
    switch (orientation) {
    case ui::InterfaceOrientation::unknown:
        return std::nullopt;
    case ui::InterfaceOrientation::portrait:
        return CaptureVideoOrientation::portrait;
    case ui::InterfaceOrientation::portraitUpsideDown:
        return CaptureVideoOrientation::portraitUpsideDown;
    case ui::InterfaceOrientation::landscapeRight:
        return CaptureVideoOrientation::landscapeRight;
    case ui::InterfaceOrientation::landscapeLeft:
        return CaptureVideoOrientation::landscapeLeft;
    }
    return std::nullopt;
}

ui::Image::Orientation imageOrientation(CaptureVideoOrientation orientation) {
    switch (orientation) {
    case CaptureVideoOrientation::portrait:
        return ui::Image::Orientation::right;
    case CaptureVideoOrientation::portraitUpsideDown:
        return ui::Image::Orientation::left;
    // The camera's pixels already lie this way, so they need no turn; the other cases are relative
    // to it.
    case CaptureVideoOrientation::landscapeRight:
        return ui::Image::Orientation::up;
    case CaptureVideoOrientation::landscapeLeft:
        return ui::Image::Orientation::down;
    }
    return ui::Image::Orientation::up;
}

CaptureVideoPreviewLayer::CaptureVideoPreviewLayer() {
    // An aspect fill picture is larger than the layer in one direction and would otherwise spill
    // over its edges.
    setMasksToBounds(true);
    setContentsGravity(videoContentsGravity(gravity_));
}

CaptureVideoPreviewLayer::CaptureVideoPreviewLayer(const CaptureVideoPreviewLayer& other) = default;

CaptureVideoPreviewLayer::~CaptureVideoPreviewLayer() {
    if (session_) {
        // Passes the raw pointer, since shared_from_this no longer works once the last owner is
        // gone.
        session_->detachPreviewLayer(this);
    }
}

std::shared_ptr<ui::Layer> CaptureVideoPreviewLayer::cloneState() const {
    return std::shared_ptr<CaptureVideoPreviewLayer>(new CaptureVideoPreviewLayer(*this));
}

std::shared_ptr<CaptureVideoPreviewLayer> CaptureVideoPreviewLayer::create(const std::shared_ptr<CaptureSession>& session) {
    auto layer = std::shared_ptr<CaptureVideoPreviewLayer>(new CaptureVideoPreviewLayer());
    // Follows construction because setSession calls shared_from_this, which needs an owning
    // pointer. When called off the main thread, the returned layer has no session until the main
    // queue gets to it.
    layer->setSession(session);
    return layer;
}

void CaptureVideoPreviewLayer::setSession(const std::shared_ptr<CaptureSession>& session) {
    if (!dispatch::isMainThread()) {
        // Screens hand their pages the session on their session queue; the layer changes on the main queue.
        dispatch::Queue::main().async(
            [self = std::static_pointer_cast<CaptureVideoPreviewLayer>(shared_from_this()), session] {
                self->setSession(session);
            });
        return;
    }
    if (session == session_) {
        return;
    }
    if (session_) {
        session_->detachPreviewLayer(this);
    }
    session_ = session;
    setContents(nullptr);
    // Must go before inputsChanged below, which would otherwise carry the old session's
    // orientation over to the new connection.
    connection_.reset();
    if (session_) {
        session_->attachPreviewLayer(std::static_pointer_cast<CaptureVideoPreviewLayer>(shared_from_this()));
        // On the main thread this runs at once, so the connection is in place when showFrame reads
        // its orientation.
        inputsChanged();
        if (auto frame = session_->latestFrame()) {
            showFrame(*frame);
        }
    }
}

void CaptureVideoPreviewLayer::setVideoGravity(LayerVideoGravity gravity) {
    gravity_ = gravity;
    setContentsGravity(videoContentsGravity(gravity));
}

void CaptureVideoPreviewLayer::showFrame(const VideoFrame& frame) {
    // Read anew for each frame, so an orientation set on the connection counts from the next frame
    // on. Without a connection the picture stays unturned.
    const auto orientation = connection_ ? connection_->videoOrientation() : CaptureVideoOrientation::landscapeRight;
    setContents(ui::Image::create(frame.image->bitmap(), 1, imageOrientation(orientation)));
}

void CaptureVideoPreviewLayer::inputsChanged() {
    // Holds the layer weakly, so a queued run does not keep it alive, and looks up session and
    // camera when it runs rather than when it was queued.
    auto apply = [weak = std::weak_ptr<ui::Layer>(weak_from_this())] {
        auto self = std::static_pointer_cast<CaptureVideoPreviewLayer>(weak.lock());
        if (!self || !self->session_) {
            return;
        }
        auto input = self->session_->videoDeviceInput();
        if (!input) {
            // Compared by identity: while the camera input stays the same, so does the connection
            // object, with the settings made on it. A new camera gets a new connection that takes
            // over the orientation; a run that finds no camera drops both.
            self->connection_.reset();
        } else if (!self->connection_ || self->connection_->input() != input) {
            auto connection = std::make_shared<CaptureConnection>(input, std::weak_ptr<CaptureOutput>(), self->session_);
            if (self->connection_) {
                connection->setVideoOrientation(self->connection_->videoOrientation());
            }
            self->connection_ = std::move(connection);
        }
    };
    // The screens configure sessions on queues of their own; the layer is changed on the main queue only.
    if (dispatch::isMainThread()) {
        apply();
    } else {
        dispatch::Queue::main().async(apply);
    }
}

} // namespace media
