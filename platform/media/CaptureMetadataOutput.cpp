/*
 * Looks for codes in video frames and passes those it finds to a delegate. A frame goes from
 * frameArrived to the read queue, where its codes are read, and the result goes on to the
 * delegate's queue. The mutex guards the wanted types and the delegate settings, while an atomic
 * flag admits one frame at a time. A video connection must exist before any type can be set.
 */
#include "media/CaptureMetadataOutput.h"

#include "foundation/Exception.h"
#include "media/CaptureInput.h"
#include "media/CodeReader.h"

#include <algorithm>

namespace media {

CaptureMetadataOutput::CaptureMetadataOutput(Private) : readQueue_("media.metadata-output") {}

std::shared_ptr<CaptureMetadataOutput> CaptureMetadataOutput::create() {
    return std::make_shared<CaptureMetadataOutput>(Private{});
}

std::vector<MetadataObjectType> CaptureMetadataOutput::availableMetadataObjectTypes() const {
    auto connection = connectionWithMediaType(MediaType::video);
    if (!connection) {
        return {};
    }
    auto input = std::dynamic_pointer_cast<CaptureDeviceInput>(connection->input());
    // A list in the device's description wins even when it is empty; only an absent list means
    // every type.
    if (input && input->device()->metadataObjectTypes()) {
        return *input->device()->metadataObjectTypes();
    }
    std::vector<MetadataObjectType> types;
    // Counts through the enum's integer values, so it relies on qrCode being the first type,
    // gs1DataBarExpandedCode the last, and no gaps between them.
    for (auto type = int(MetadataObjectType::qrCode); type <= int(MetadataObjectType::gs1DataBarExpandedCode);
         ++type) {
        types.push_back(MetadataObjectType(type));
    }
    return types;
}

std::vector<MetadataObjectType> CaptureMetadataOutput::metadataObjectTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

void CaptureMetadataOutput::setMetadataObjectTypes(std::vector<MetadataObjectType> types) {
    const auto available = availableMetadataObjectTypes();
    // The whole list is checked before anything is stored, so one unsupported type leaves the
    // earlier selection in place.
    for (auto type : types) {
        if (std::ranges::find(available, type) == available.end()) {
            fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                                  "*** -[AVCaptureMetadataOutput setMetadataObjectTypes:] Unsupported type found - "
                                  "use -availableMetadataObjectTypes");
        }
    }
    std::lock_guard lock(mutex_);
    types_ = std::move(types);
}

void CaptureMetadataOutput::setMetadataObjectsDelegate(const std::shared_ptr<MetadataOutputObjectsDelegate>& delegate,
                                                       std::optional<dispatch::Queue> queue) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
    delegateQueue_ = std::move(queue);
}

std::shared_ptr<MetadataOutputObjectsDelegate> CaptureMetadataOutput::metadataObjectsDelegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void CaptureMetadataOutput::connectionsChanged() {
    // Types the output can no longer find are dropped, as the platform does when the camera goes.
    if (!connectionWithMediaType(MediaType::video)) {
        std::lock_guard lock(mutex_);
        types_.clear();
    }
}

void CaptureMetadataOutput::frameArrived(const VideoFrame& frame) {
    std::vector<MetadataObjectType> types;
    {
        std::lock_guard lock(mutex_);
        if (types_.empty() || delegate_.expired()) {
            return;
        }
        types = types_;
    }
    // exchange returns the old value: the first frame gets false and goes on, and one arriving
    // during the read gets true and is dropped. This keeps frames from piling up behind a slow
    // read.
    if (reading_.exchange(true)) {
        return;
    }
    // Keeps the output alive until the queued work has run.
    auto self = std::static_pointer_cast<CaptureMetadataOutput>(shared_from_this());
    readQueue_.async([self, frame, types] {
        auto objects = detail::readCodes(frame.image->bitmap(), types, frame.time);
        if (objects.empty()) {
            self->reading_ = false;
            ++self->framesRead_;
            return;
        }
        std::weak_ptr<MetadataOutputObjectsDelegate> delegate;
        dispatch::Queue queue = dispatch::Queue::main();
        {
            // The delegate and queue are fetched after the read, so a change made during it
            // already applies to this frame.
            std::lock_guard lock(self->mutex_);
            delegate = self->delegate_;
            if (self->delegateQueue_) {
                queue = *self->delegateQueue_;
            }
        }
        auto connection = self->connectionWithMediaType(MediaType::video);
        queue.async([self, delegate, objects = std::move(objects), connection] {
            // A session stopped meanwhile reports nothing more.
            if (!connection || !connection->isActive()) {
                return;
            }
            // Still weak up to here, so a delegate released while the call waited is skipped.
            if (auto target = delegate.lock()) {
                target->metadataOutputDidOutput(*self, objects, connection);
            }
        });
        // Cleared once the result is queued, so the next read need not wait for the delegate. The
        // counter rises after queueing because framesRead() promises that the codes are already on
        // their way.
        self->reading_ = false;
        ++self->framesRead_;
    });
}

} // namespace media
