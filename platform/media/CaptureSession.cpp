/*
 * Joins inputs to outputs and drives the camera's frames through them. Adding or removing members
 * updates the connections, and a changed camera restarts the frame chain: scheduleFrame books one
 * frame on the dispatch clock, deliverFrame books the next and hands the image to outputs and
 * preview layers. A generation number, raised by each start, stop and camera switch, makes
 * callbacks of an older chain give up. State is guarded by mutex_, which is released before
 * outputs, layers and observers are called; membership has a lock of its own, shared by the
 * sessions.
 */
#include "media/CaptureSession.h"

#include "dispatch/Queue.h"
#include "foundation/NotificationCenter.h"
#include "media/CaptureVideoPreviewLayer.h"

#include <algorithm>

namespace media {

namespace {

template <class T> bool contains(const std::vector<std::shared_ptr<T>>& items, const std::shared_ptr<T>& item) {
    return std::ranges::find(items, item) != items.end();
}

// Guards which session each input and output belongs to.
std::mutex membershipMutex;

} // namespace

std::shared_ptr<CaptureSession> CaptureSession::create() {
    return std::make_shared<CaptureSession>(Private{});
}

CaptureSession::~CaptureSession() = default;

// The item refers to its session weakly, so it does not keep the session alive and counts as free
// again once the session is destroyed.
template <class T> void CaptureSession::setMember(const std::shared_ptr<T>& item, bool member) {
    std::lock_guard lock(membershipMutex);
    if (member) {
        item->session_ = weak_from_this();
    } else {
        item->session_.reset();
    }
}

std::shared_ptr<CaptureSession> CaptureSession::sessionOf(const CaptureOutput& output) {
    std::lock_guard lock(membershipMutex);
    return output.session_.lock();
}

template <class T> bool CaptureSession::isMember(const std::shared_ptr<T>& item) {
    std::lock_guard lock(membershipMutex);
    return !item->session_.expired();
}

CaptureSession::Preset CaptureSession::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

bool CaptureSession::canSetSessionPreset(Preset) const {
    return true;
}

void CaptureSession::setSessionPreset(Preset preset) {
    std::lock_guard lock(mutex_);
    preset_ = preset;
}

bool CaptureSession::automaticallyConfiguresCaptureDeviceForWideColor() const {
    std::lock_guard lock(mutex_);
    return wideColor_;
}

void CaptureSession::setAutomaticallyConfiguresCaptureDeviceForWideColor(bool configures) {
    std::lock_guard lock(mutex_);
    wideColor_ = configures;
}

void CaptureSession::beginConfiguration() {
    std::lock_guard lock(mutex_);
    ++configurationDepth_;
}

// The depth stays at 0 or above: one begin followed by two commits leaves 0, so the next begin
// counts from there.
void CaptureSession::commitConfiguration() {
    std::lock_guard lock(mutex_);
    configurationDepth_ = std::max(0, configurationDepth_ - 1);
}

// Refuses null, an input that already belongs to a session, this one or another, and a second
// input of the same media type: with a camera joined, another video input is turned down.
bool CaptureSession::canAddInput(const std::shared_ptr<CaptureInput>& input) const {
    if (!input || isMember(input)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    return std::ranges::none_of(inputs_, [&](const auto& other) { return other->mediaType() == input->mediaType(); });
}

void CaptureSession::addInput(const std::shared_ptr<CaptureInput>& input) {
    if (!canAddInput(input)) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        inputs_.push_back(input);
    }
    setMember(input, true);
    // Connections are rebuilt before the camera is switched, so outputs already have their video
    // connection when the new frames start.
    rebuildConnections();
    cameraChanged();
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureInput>& input) {
    {
        std::lock_guard lock(mutex_);
        // An input that is not in this session is left alone, so its membership in another one
        // survives.
        if (!contains(inputs_, input)) {
            return;
        }
        std::erase(inputs_, input);
    }
    setMember(input, false);
    rebuildConnections();
    cameraChanged();
}

std::vector<std::shared_ptr<CaptureInput>> CaptureSession::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
    return output && !isMember(output);
}

void CaptureSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
    if (!canAddOutput(output)) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        outputs_.push_back(output);
    }
    setMember(output, true);
    rebuildConnections();
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
    {
        std::lock_guard lock(mutex_);
        if (!contains(outputs_, output)) {
            return;
        }
        std::erase(outputs_, output);
    }
    setMember(output, false);
    {
        // rebuildConnections visits just the outputs still listed, so the removed one is cleared
        // here.
        std::lock_guard lock(output->mutex_);
        output->connections_.clear();
    }
    // Called after the lock is released, because connections() takes the same mutex.
    output->connectionsChanged();
}

std::vector<std::shared_ptr<CaptureOutput>> CaptureSession::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

void CaptureSession::rebuildConnections() {
    std::vector<std::shared_ptr<CaptureInput>> inputs;
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    std::vector<std::shared_ptr<CaptureVideoPreviewLayer>> layers;
    {
        std::lock_guard lock(mutex_);
        inputs = inputs_;
        outputs = outputs_;
        for (const auto& weak : previewLayers_) {
            if (auto layer = weak.lock()) {
                layers.push_back(layer);
            }
        }
    }
    for (const auto& output : outputs) {
        {
            std::lock_guard lock(output->mutex_);
            std::vector<std::shared_ptr<CaptureConnection>> kept;
            for (const auto& input : inputs) {
                if (!output->takesMediaType(input->mediaType())) {
                    continue;
                }
                // An existing connection is reused, so its state, such as the orientation,
                // survives. If audio joins an output that has video, the list becomes the same
                // video connection and a new audio one; connections of removed inputs drop out.
                auto existing = std::ranges::find_if(output->connections_,
                                                     [&](const auto& connection) { return connection->input() == input; });
                kept.push_back(existing != output->connections_.end()
                                   ? *existing
                                   : std::make_shared<CaptureConnection>(input, output, weak_from_this()));
            }
            output->connections_ = std::move(kept);
        }
        output->connectionsChanged();
    }
    for (const auto& layer : layers) {
        layer->inputsChanged();
    }
}

void CaptureSession::cameraChanged() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        auto camera = deviceInput(MediaType::video);
        auto source = camera ? camera->device()->frameSource() : nullptr;
        // While stopped there is nothing to do, as startRunning looks up the camera itself. An
        // unchanged source, for instance after adding a microphone, keeps its running chain.
        if (!running_ || source == source_) {
            return;
        }
        // The new camera's pictures start now; frames of the old one still due are dropped.
        source_ = std::move(source);
        generation = ++generation_;
        start_ = dispatch::clock().now();
        latest_.reset();
    }
    scheduleFrame(generation, 0);
}

void CaptureSession::attachPreviewLayer(const std::shared_ptr<CaptureVideoPreviewLayer>& layer) {
    std::lock_guard lock(mutex_);
    std::erase_if(previewLayers_, [](const auto& weak) { return weak.expired(); });
    previewLayers_.push_back(layer);
}

// A layer that is being destroyed can no longer be locked, so dropping expired entries covers it
// too.
void CaptureSession::detachPreviewLayer(const CaptureVideoPreviewLayer* layer) {
    std::lock_guard lock(mutex_);
    std::erase_if(previewLayers_, [&](const auto& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == layer;
    });
}

void CaptureSession::startRunning() {
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            return;
        }
        running_ = true;
        interrupted_ = false;
        generation = ++generation_;
        start_ = dispatch::clock().now();
        auto camera = deviceInput(MediaType::video);
        // Without a camera the session still runs but books no frames; cameraChanged starts the
        // chain when one is added.
        source_ = camera ? camera->device()->frameSource() : nullptr;
        outputs = outputs_;
    }
    scheduleFrame(generation, 0);
    for (const auto& output : outputs) {
        output->sessionStarted();
    }
    fnd::NotificationCenter::defaultCenter()->post(std::string(didStartRunningNotification), this);
}

void CaptureSession::stopRunning() {
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
        interrupted_ = false;
        // Raising the generation ends the chain at its next callback, and clearing latest_ keeps
        // later photos from using an old picture.
        ++generation_;
        latest_.reset();
        outputs = outputs_;
    }
    for (const auto& output : outputs) {
        output->sessionStopped();
    }
}

// running_ stays set through an interruption, so the session reports that it is not running, yet
// stopRunning still takes effect.
bool CaptureSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_ && !interrupted_;
}

bool CaptureSession::isInterrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

std::optional<VideoFrame> CaptureSession::latestFrame() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

std::shared_ptr<CaptureDeviceInput> CaptureSession::videoDeviceInput() const {
    std::lock_guard lock(mutex_);
    return deviceInput(MediaType::video);
}

std::shared_ptr<CaptureDeviceInput> CaptureSession::audioDeviceInput() const {
    std::lock_guard lock(mutex_);
    return deviceInput(MediaType::audio);
}

// Takes no lock; callers hold mutex_. Inputs of other kinds are passed over, so null can also mean
// that the input of this type is not a device input.
std::shared_ptr<CaptureDeviceInput> CaptureSession::deviceInput(MediaType mediaType) const {
    for (const auto& input : inputs_) {
        if (auto device = std::dynamic_pointer_cast<CaptureDeviceInput>(input);
            device && device->mediaType() == mediaType) {
            return device;
        }
    }
    return nullptr;
}

void CaptureSession::simulateInterruption(InterruptionReason reason) {
    {
        std::lock_guard lock(mutex_);
        if (!running_ || interrupted_) {
            return;
        }
        // Frames go on being booked and are dropped in deliverFrame, so that after the
        // interruption indexes and times are still in step with the clock.
        interrupted_ = true;
    }
    fnd::NotificationCenter::defaultCenter()->post(std::string(wasInterruptedNotification), this,
                                                   {{std::string(interruptionReasonKey), reason}});
}

void CaptureSession::simulateInterruptionEnded() {
    {
        std::lock_guard lock(mutex_);
        if (!interrupted_) {
            return;
        }
        interrupted_ = false;
    }
    fnd::NotificationCenter::defaultCenter()->post(std::string(interruptionEndedNotification), this);
}

void CaptureSession::scheduleFrame(std::uint64_t generation, std::uint64_t index) {
    dispatch::Clock::TimePoint due;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || !source_) {
            return;
        }
        // Each due time is counted from start_, not from the previous frame, so rounding does not
        // pile up: at 30 frames per second, index 45 is due 1.5 s after the start.
        due = start_ + std::chrono::duration_cast<dispatch::Clock::TimePoint::duration>(
                           dispatch::Seconds(double(index) / source_->framesPerSecond()));
    }
    // Weak, so that a booked frame does not keep the session alive; the chain ends with the
    // session.
    std::weak_ptr<CaptureSession> weak = weak_from_this();
    dispatch::clock().schedule(due, dispatch::Queue::main(), [weak, generation, index, due] {
        if (auto session = weak.lock()) {
            session->deliverFrame(generation, index, due);
        }
    });
}

void CaptureSession::deliverFrame(std::uint64_t generation, std::uint64_t index, dispatch::Clock::TimePoint due) {
    // The next one first, so that a manual clock moved past several frames runs them all.
    scheduleFrame(generation, index + 1);
    std::shared_ptr<FrameSource> source;
    std::vector<std::shared_ptr<CaptureOutput>> outputs;
    std::vector<std::shared_ptr<CaptureVideoPreviewLayer>> layers;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || interrupted_) {
            return;
        }
        // A matching generation also means that source_ is the one scheduleFrame found, so it is
        // not null here.
        source = source_;
        outputs = outputs_;
        for (const auto& weak : previewLayers_) {
            if (auto layer = weak.lock()) {
                layers.push_back(layer);
            }
        }
    }
    // Made without the lock. A missing image skips this frame alone, as the next is already
    // booked.
    auto image = source->frameImage(index);
    if (!image) {
        return;
    }
    // The frame carries its due time, not the time of delivery, so a late callback does not shift
    // a recording's timing.
    VideoFrame frame{image, due, dispatch::Seconds(1.0 / source->framesPerSecond()), index};
    {
        std::lock_guard lock(mutex_);
        // The session may have stopped or changed camera while the image was made; without this
        // second check latest_ could be filled again after stopRunning cleared it.
        if (generation != generation_) {
            return;
        }
        latest_ = frame;
    }
    for (const auto& output : outputs) {
        output->frameArrived(frame);
    }
    for (const auto& layer : layers) {
        layer->showFrame(frame);
    }
}

} // namespace media
