/*
 * Turns the session's latest camera frame into a JPEG, a RAW photo or both. capturePhoto checks
 * the request against what the camera offers and copies the frame and settings on the caller's
 * thread; encoding and delegate calls follow on queue_. Each photo is reported with its own error,
 * then one closing call ends the capture. Settings carry an id that the results repeat, so a
 * delegate can match them.
 */
#include "media/CapturePhotoOutput.h"

#include "foundation/Exception.h"
#include "media/CaptureSession.h"
#include "media/CaptureVideoPreviewLayer.h"
#include "media/PhotoEncoding.h"

#include <algorithm>
#include <atomic>

namespace media {

namespace {

constexpr double defaultJpegQuality = 0.9;

// Starts at 1 and is atomic, so settings made on several threads at once still get distinct ids.
std::int64_t nextUniqueID() {
    static std::atomic<std::int64_t> next{1};
    return next++;
}

} // namespace

void CapturePhotoCaptureDelegate::captureOutputDidFinishProcessingPhoto(CapturePhotoOutput&,
                                                                        const std::shared_ptr<CapturePhoto>&,
                                                                        const std::optional<fnd::Error>&) {}

void CapturePhotoCaptureDelegate::captureOutputDidFinishCaptureForResolvedSettings(
    CapturePhotoOutput&, const CaptureResolvedPhotoSettings&, const std::optional<fnd::Error>&) {}

CapturePhotoSettings::CapturePhotoSettings(Private, std::optional<PhotoFormat> format,
                                           std::optional<PixelFormatType> raw)
    : uniqueID_(nextUniqueID()), format_(std::move(format)), raw_(raw) {}

std::shared_ptr<CapturePhotoSettings> CapturePhotoSettings::create() {
    return createWithFormat(PhotoFormat{});
}

std::shared_ptr<CapturePhotoSettings> CapturePhotoSettings::createWithFormat(PhotoFormat format) {
    return std::make_shared<CapturePhotoSettings>(Private{}, format, std::nullopt);
}

// The RAW format is not checked until capturePhoto, where the camera is known. Without a processed
// format the capture yields the RAW photo alone.
std::shared_ptr<CapturePhotoSettings>
CapturePhotoSettings::createWithRawPixelFormatType(PixelFormatType rawPixelFormatType,
                                                   std::optional<PhotoFormat> processed) {
    return std::make_shared<CapturePhotoSettings>(Private{}, processed, rawPixelFormatType);
}

CapturePhotoOutput::CapturePhotoOutput(Private) : queue_("media.photo-output") {}

std::shared_ptr<CapturePhotoOutput> CapturePhotoOutput::create() {
    return std::make_shared<CapturePhotoOutput>(Private{});
}

// Null without a video connection or when its input is not a device input; the queries below then
// offer no RAW and just flash off.
std::shared_ptr<CaptureDevice> CapturePhotoOutput::camera() const {
    auto connection = connectionWithMediaType(MediaType::video);
    auto input = connection ? std::dynamic_pointer_cast<CaptureDeviceInput>(connection->input()) : nullptr;
    return input ? input->device() : nullptr;
}

std::vector<PixelFormatType> CapturePhotoOutput::availableRawPhotoPixelFormatTypes() const {
    auto device = camera();
    return device && device->supportsRaw() ? std::vector<PixelFormatType>{pixelFormat48RGB}
                                           : std::vector<PixelFormatType>{};
}

std::vector<std::string> CapturePhotoOutput::availableRawPhotoFileTypes() const {
    auto device = camera();
    return device && device->supportsRaw() ? std::vector<std::string>{std::string(rawImageFileType)}
                                           : std::vector<std::string>{};
}

std::vector<CaptureFlashMode> CapturePhotoOutput::supportedFlashModes() const {
    auto device = camera();
    if (device && device->hasFlash()) {
        return {CaptureFlashMode::off, CaptureFlashMode::on, CaptureFlashMode::automatic};
    }
    return {CaptureFlashMode::off};
}

void CapturePhotoOutput::capturePhoto(const std::shared_ptr<CapturePhotoSettings>& settings,
                                      const std::shared_ptr<CapturePhotoCaptureDelegate>& delegate) {
    if (!settings) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "*** -[AVCapturePhotoOutput capturePhotoWithSettings:delegate:] settings cannot be nil");
    }
    const auto flashModes = supportedFlashModes();
    if (std::ranges::find(flashModes, settings->flashMode()) == flashModes.end()) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "*** -[AVCapturePhotoOutput capturePhotoWithSettings:delegate:] flashMode must be one "
                              "of the supportedFlashModes");
    }
    const auto raw = settings->rawPhotoPixelFormatType();
    // Without a camera this list is empty, so a RAW request raises here, while a JPEG request goes
    // on and ends with sessionNotRunning.
    const auto rawFormats = availableRawPhotoPixelFormatTypes();
    if (raw && std::ranges::find(rawFormats, *raw) == rawFormats.end()) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "*** -[AVCapturePhotoOutput capturePhotoWithSettings:delegate:] rawPhotoPixelFormatType "
                              "must be one of the availableRawPhotoPixelFormatTypes");
    }
    auto connection = connectionWithMediaType(MediaType::video);
    auto session = this->session();
    // Stays empty when the output has no active connection to a session, and also before the first
    // frame after a start or camera change; the queued block treats these cases alike.
    std::optional<VideoFrame> frame;
    if (connection && connection->isActive() && session) {
        frame = session->latestFrame();
    }
    // Copied now, so that changing the settings or the connection after the call does not alter
    // this capture.
    const auto orientation = connection ? connection->videoOrientation() : CaptureVideoOrientation::portrait;
    const auto format = settings->format();
    const auto id = settings->uniqueID();
    // Automatic counts as enabled, just like on.
    const bool flash = settings->flashMode() != CaptureFlashMode::off;
    auto self = std::static_pointer_cast<CapturePhotoOutput>(shared_from_this());
    std::weak_ptr<CapturePhotoCaptureDelegate> weakDelegate = delegate;
    queue_.async([self, weakDelegate, frame, orientation, format, raw, id, flash] {
        // RAW with a JPEG companion gives 1 + 1 = 2 expected photos; either alone gives 1.
        CaptureResolvedPhotoSettings resolved{id, {}, {}, flash, (raw ? 1 : 0) + (format ? 1 : 0)};
        if (!frame) {
            const auto error = AVError::make(AVError::sessionNotRunning, "The capture session is not running.");
            // A failed capture delivers a single photo without data, even if two were expected,
            // and then the closing call.
            auto photo = std::make_shared<CapturePhoto>(raw.has_value(), dispatch::clock().now(), resolved,
                                                        std::nullopt);
            if (auto target = weakDelegate.lock()) {
                target->captureOutputDidFinishProcessingPhoto(*self, photo, error);
            }
            // Locked again because the delegate may have been released since the previous call.
            if (auto target = weakDelegate.lock()) {
                target->captureOutputDidFinishCaptureForResolvedSettings(*self, resolved, error);
            }
            return;
        }
        const auto turn = imageOrientation(orientation);
        const auto& bitmap = frame->image->bitmap();
        std::optional<ui::Bitmap> upright;
        // The dimensions have to be filled in before a CapturePhoto is made, since each photo
        // takes its own copy of resolved. They come from the turned bitmap, so a 1920 x 1080 frame
        // turned by a quarter reports 1080 x 1920.
        if (format) {
            upright = detail::uprightBitmap(bitmap, turn);
            if (upright) {
                resolved.photoDimensions = {upright->width(), upright->height()};
            }
        }
        if (raw) {
            resolved.rawPhotoDimensions = {bitmap.width(), bitmap.height()};
        }
        std::vector<std::shared_ptr<CapturePhoto>> photos;
        if (raw) {
            photos.push_back(
                std::make_shared<CapturePhoto>(true, frame->time, resolved, detail::linearDNG(bitmap, turn)));
        }
        if (format) {
            std::optional<fnd::Data> jpeg;
            // If turning failed, the photo is still added without data, so the delegate gets the
            // expected number of photos and an error for this one.
            if (upright) {
                jpeg = ui::Image::create(*upright)->jpegData(format->quality.value_or(defaultJpegQuality));
            }
            photos.push_back(std::make_shared<CapturePhoto>(false, frame->time, resolved, std::move(jpeg)));
        }
        for (const auto& photo : photos) {
            std::optional<fnd::Error> error;
            if (!photo->fileDataRepresentation()) {
                error = AVError::make(AVError::unknown, "The photo could not be encoded.");
            }
            if (auto target = weakDelegate.lock()) {
                target->captureOutputDidFinishProcessingPhoto(*self, photo, error);
            }
        }
        // Encoding errors were given with their photos; the closing call carries none.
        if (auto target = weakDelegate.lock()) {
            target->captureOutputDidFinishCaptureForResolvedSettings(*self, resolved, std::nullopt);
        }
    });
}

} // namespace media
