/*
 * Gives outputs their lookups: connections are read under the output's own mutex, the owning
 * session under the lock shared by the sessions.
 */
#include "media/CaptureOutput.h"

#include "media/CaptureSession.h"

namespace media {

std::vector<std::shared_ptr<CaptureConnection>> CaptureOutput::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::shared_ptr<CaptureConnection> CaptureOutput::connectionWithMediaType(MediaType mediaType) const {
    std::lock_guard lock(mutex_);
    for (const auto& connection : connections_) {
        if (connection->mediaType() == mediaType) {
            return connection;
        }
    }
    return nullptr;
}

// Null once the output was removed or its session is gone.
std::shared_ptr<CaptureSession> CaptureOutput::session() const {
    return CaptureSession::sessionOf(*this);
}

} // namespace media
