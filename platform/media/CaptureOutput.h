#pragma once

#include "media/CaptureConnection.h"
#include "media/FrameSource.h"

#include <memory>
#include <mutex>
#include <vector>

namespace media {

class CaptureSession;

// The base of the session's outputs: its connections, and the frames and state changes the session hands it.
class CaptureOutput : public std::enable_shared_from_this<CaptureOutput> {
public:
    virtual ~CaptureOutput() = default;

    std::vector<std::shared_ptr<CaptureConnection>> connections() const;
    std::shared_ptr<CaptureConnection> connectionWithMediaType(MediaType mediaType) const;

protected:
    CaptureOutput() = default;

    virtual bool takesMediaType(MediaType mediaType) const = 0;
    // Each frame of the session's camera while it runs, on the thread that serves the dispatch clock's frames (the
    // main queue). Hand the work on; do not block.
    virtual void frameArrived(const VideoFrame&) {}
    // The session started or stopped running, on the thread that started or stopped it.
    virtual void sessionStarted() {}
    virtual void sessionStopped() {}
    // The output joined or left a session, or the session's inputs changed.
    virtual void connectionsChanged() {}

    std::shared_ptr<CaptureSession> session() const;

private:
    friend class CaptureSession;
    mutable std::mutex mutex_;
    // Guarded by the membership lock of the sessions.
    std::weak_ptr<CaptureSession> session_;
    std::vector<std::shared_ptr<CaptureConnection>> connections_;
};

} // namespace media
