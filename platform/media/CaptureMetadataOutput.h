#pragma once

#include "dispatch/Queue.h"
#include "media/CaptureOutput.h"
#include "media/MetadataObject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

class CaptureMetadataOutput;

class MetadataOutputObjectsDelegate {
public:
    virtual ~MetadataOutputObjectsDelegate() = default;
    // The codes of one frame, on the delegate's queue; never called for a frame without codes.
    virtual void metadataOutputDidOutput(CaptureMetadataOutput& output,
                                         const std::vector<std::shared_ptr<MetadataObject>>& objects,
                                         const std::shared_ptr<CaptureConnection>& connection) = 0;
};

// Finds machine-readable codes in the camera's frames while the session runs. Frames that arrive while one is being
// read are skipped.
class CaptureMetadataOutput : public CaptureOutput {
public:
    static std::shared_ptr<CaptureMetadataOutput> create();

    // The camera's code types (every type unless its description limits them) once the output is joined to a
    // camera; none before.
    std::vector<MetadataObjectType> availableMetadataObjectTypes() const;
    std::vector<MetadataObjectType> metadataObjectTypes() const;
    // A type that is not available raises NSInvalidArgumentException, as on the platform.
    void setMetadataObjectTypes(std::vector<MetadataObjectType> types);

    // Held weakly; called on the queue (the main queue when none is given).
    void setMetadataObjectsDelegate(const std::shared_ptr<MetadataOutputObjectsDelegate>& delegate,
                                    std::optional<dispatch::Queue> queue);
    std::shared_ptr<MetadataOutputObjectsDelegate> metadataObjectsDelegate() const;

    // Test hook: how many frames have been read; a frame's codes are on their way to the delegate's queue by then.
    std::uint64_t framesRead() const { return framesRead_; }

    struct Private {};
    explicit CaptureMetadataOutput(Private);

protected:
    bool takesMediaType(MediaType mediaType) const override { return mediaType == MediaType::video; }
    void frameArrived(const VideoFrame& frame) override;
    void connectionsChanged() override;

private:
    dispatch::Queue readQueue_;
    mutable std::mutex mutex_;
    std::vector<MetadataObjectType> types_;
    std::weak_ptr<MetadataOutputObjectsDelegate> delegate_;
    std::optional<dispatch::Queue> delegateQueue_;
    std::atomic<bool> reading_{false};
    std::atomic<std::uint64_t> framesRead_{0};
};

} // namespace media
