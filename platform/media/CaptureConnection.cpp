/*
 * Answers what a connection carries and whether it is live, from its input and its session.
 */
#include "media/CaptureConnection.h"

#include "media/CaptureInput.h"
#include "media/CaptureSession.h"

namespace media {

CaptureConnection::CaptureConnection(std::shared_ptr<CaptureInput> input, std::weak_ptr<CaptureOutput> output,
                                     std::weak_ptr<CaptureSession> session)
    : input_(std::move(input)), output_(std::move(output)), session_(std::move(session)) {}

MediaType CaptureConnection::mediaType() const {
    return input_->mediaType();
}

bool CaptureConnection::isActive() const {
    // The session is held weakly, so a connection that outlives it reports inactive.
    auto session = session_.lock();
    return enabled_ && session && session->isRunning();
}

bool CaptureConnection::isVideoOrientationSupported() const {
    return mediaType() == MediaType::video;
}

} // namespace media
