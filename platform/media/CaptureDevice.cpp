/*
 * Stands in for cameras and microphones with a process-wide registry of devices and scripted
 * permissions. Devices enter through CaptureDeviceRegistry::add, and the lookups filter a copy of
 * that list. The registry's mutex guards the list and the permission maps, while each device has
 * its own mutex for its torch mode and its count of configuration locks. The torch mode can be set
 * only while that count is above zero.
 */
#include "media/CaptureDevice.h"

#include "dispatch/Queue.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <map>

namespace media {

namespace {

// State shared by the static functions below, read and written under its mutex. A media type
// missing from statuses counts as authorised, and one missing from answers as granted.
struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<CaptureDevice>> devices;
    std::map<MediaType, AuthorizationStatus> statuses;
    std::map<MediaType, bool> answers;
    // Not put back by reset(), so IDs do not start over: after two devices and a reset, the next
    // is media.device.3.
    int nextID = 1;
};

Registry& registry() {
    static Registry* shared = new Registry(); // used by capture threads until the process ends
    return *shared;
}

// Every type but the built-in microphone counts as video, so another audio type would have to be
// added here.
MediaType mediaTypeOf(CaptureDeviceType type) {
    return type == CaptureDeviceType::builtInMicrophone ? MediaType::audio : MediaType::video;
}

} // namespace

CaptureDevice::CaptureDevice(Private, std::string uniqueID, CaptureDeviceDescription description)
    : uniqueID_(std::move(uniqueID)), description_(std::move(description)) {}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(MediaType mediaType) {
    // Walks a copy of the list, so the registry's mutex is not held during the loop.
    for (const auto& device : CaptureDeviceRegistry::devices()) {
        if (device->hasMediaType(mediaType)) {
            return device;
        }
    }
    return nullptr;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(CaptureDeviceType deviceType, MediaType mediaType,
                                                            CaptureDevicePosition position) {
    // The list is copied because it belongs to a temporary session that is gone after this
    // statement; a reference would dangle.
    auto found = CaptureDeviceDiscoverySession::create({deviceType}, mediaType, position)->devices();
    return found.empty() ? nullptr : found.front();
}

AuthorizationStatus CaptureDevice::authorizationStatus(MediaType mediaType) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto it = shared.statuses.find(mediaType);
    return it == shared.statuses.end() ? AuthorizationStatus::authorized : it->second;
}

void CaptureDevice::requestAccess(MediaType mediaType, std::function<void(bool granted)> handler) {
    bool granted = false;
    {
        // This block ends before the handler is queued, so the registry's mutex is released by
        // then.
        auto& shared = registry();
        std::lock_guard lock(shared.mutex);
        auto status = shared.statuses.contains(mediaType) ? shared.statuses[mediaType] : AuthorizationStatus::authorized;
        if (status == AuthorizationStatus::notDetermined) {
            auto answer = shared.answers.find(mediaType);
            // A missing answer or a true one gives authorised; only a scripted false gives denied.
            status = answer == shared.answers.end() || answer->second ? AuthorizationStatus::authorized
                                                                       : AuthorizationStatus::denied;
            // Storing the outcome settles the question: after a denial, changing the scripted
            // answer to true has no effect until the status is set back to notDetermined or the
            // registry is reset.
            shared.statuses[mediaType] = status;
        }
        granted = status == AuthorizationStatus::authorized;
    }
    if (handler) {
        dispatch::Queue::global().async([handler = std::move(handler), granted] { handler(granted); });
    }
}

bool CaptureDevice::hasMediaType(MediaType mediaType) const {
    return mediaTypeOf(description_.deviceType) == mediaType;
}

CaptureDeviceFormat CaptureDevice::activeFormat() const {
    if (!description_.frameSource) {
        return {};
    }
    return {description_.frameSource->dimensions(), description_.frameSource->framesPerSecond()};
}

bool CaptureDevice::isTorchModeSupported(CaptureTorchMode mode) const {
    // Off is accepted even by a device without a torch.
    return mode == CaptureTorchMode::off || description_.hasTorch;
}

CaptureTorchMode CaptureDevice::torchMode() const {
    std::lock_guard lock(mutex_);
    return torchMode_;
}

void CaptureDevice::setTorchMode(CaptureTorchMode mode) {
    std::lock_guard lock(mutex_);
    // Tested before the mode, so an unlocked device given an unsupported mode raises the generic
    // exception.
    if (locks_ == 0) {
        fnd::Exception::raise(fnd::ExceptionName::generic,
                              "*** -[AVCaptureDevice setTorchMode:] Must call lockForConfiguration before setting");
    }
    // isTorchModeSupported takes no lock, which matters because mutex_ is already held and is not
    // recursive.
    if (!isTorchModeSupported(mode)) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "*** -[AVCaptureDevice setTorchMode:] Unsupported torch mode");
    }
    torchMode_ = mode;
}

std::expected<void, fnd::Error> CaptureDevice::lockForConfiguration() {
    if (description_.lockFails) {
        return std::unexpected(AVError::make(AVError::deviceAlreadyUsedByAnotherSession,
                                             "The camera is in use by another application."));
    }
    std::lock_guard lock(mutex_);
    // Locks nest: after two locks and one unlock the count is 1 and the device is still locked.
    ++locks_;
    return {};
}

void CaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(mutex_);
    // An unmatched unlock stops at 0. If the count fell to -1, the next lock would only bring it
    // to 0 and the device would still read as unlocked.
    locks_ = std::max(0, locks_ - 1);
}

bool CaptureDevice::isLockedForConfiguration() const {
    std::lock_guard lock(mutex_);
    return locks_ > 0;
}

std::shared_ptr<CaptureDevice> CaptureDeviceRegistry::add(CaptureDeviceDescription description) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto device = std::make_shared<CaptureDevice>(CaptureDevice::Private{},
                                                  "media.device." + std::to_string(shared.nextID++),
                                                  std::move(description));
    shared.devices.push_back(device);
    return device;
}

void CaptureDeviceRegistry::remove(const std::shared_ptr<CaptureDevice>& device) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    // Matches by pointer; code that still holds the device can go on using it.
    std::erase(shared.devices, device);
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDeviceRegistry::devices() {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    return shared.devices;
}

void CaptureDeviceRegistry::setAuthorizationStatus(MediaType mediaType, AuthorizationStatus status) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.statuses[mediaType] = status;
}

void CaptureDeviceRegistry::setAccessRequestAnswer(MediaType mediaType, bool granted) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.answers[mediaType] = granted;
}

void CaptureDeviceRegistry::reset() {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.devices.clear();
    shared.statuses.clear();
    shared.answers.clear();
}

std::shared_ptr<CaptureDeviceDiscoverySession>
CaptureDeviceDiscoverySession::create(std::vector<CaptureDeviceType> deviceTypes, MediaType mediaType,
                                      CaptureDevicePosition position) {
    auto session = std::make_shared<CaptureDeviceDiscoverySession>();
    for (const auto& device : CaptureDeviceRegistry::devices()) {
        // All three conditions must hold, so an empty type list finds nothing, and neither does
        // the microphone type asked for with the video media type.
        if (std::ranges::find(deviceTypes, device->deviceType()) != deviceTypes.end() &&
            device->hasMediaType(mediaType) &&
            (position == CaptureDevicePosition::unspecified || device->position() == position)) {
            session->devices_.push_back(device);
        }
    }
    return session;
}

} // namespace media
