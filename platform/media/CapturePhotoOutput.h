#pragma once

#include "dispatch/Queue.h"
#include "foundation/Data.h"
#include "foundation/Error.h"
#include "media/CaptureDevice.h"
#include "media/CaptureOutput.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

enum class VideoCodecType { jpeg };

// A four-character pixel format code.
using PixelFormatType = std::uint32_t;
// 16-bit linear RGB: the RAW format of the cameras that offer one ('b48r').
inline constexpr PixelFormatType pixelFormat48RGB = 0x62343872;
// The file type of RAW photos: DNG.
inline constexpr std::string_view rawImageFileType = "com.adobe.raw-image";

struct PhotoFormat {
    VideoCodecType codec = VideoCodecType::jpeg;
    // JPEG quality from 0 to 1; the platform's default when none.
    std::optional<double> quality;
};

// What one capture asks for: a processed (JPEG) photo, a RAW photo, or a RAW photo with a processed companion; and
// the flash. Made anew for every capture.
class CapturePhotoSettings {
public:
    // A JPEG at the default quality.
    static std::shared_ptr<CapturePhotoSettings> create();
    static std::shared_ptr<CapturePhotoSettings> createWithFormat(PhotoFormat format);
    static std::shared_ptr<CapturePhotoSettings> createWithRawPixelFormatType(PixelFormatType rawPixelFormatType,
                                                                              std::optional<PhotoFormat> processed);

    std::int64_t uniqueID() const { return uniqueID_; }
    const std::optional<PhotoFormat>& format() const { return format_; }
    const std::optional<PixelFormatType>& rawPhotoPixelFormatType() const { return raw_; }
    CaptureFlashMode flashMode() const { return flashMode_; }
    void setFlashMode(CaptureFlashMode mode) { flashMode_ = mode; }

    struct Private {};
    CapturePhotoSettings(Private, std::optional<PhotoFormat> format, std::optional<PixelFormatType> raw);

private:
    std::int64_t uniqueID_;
    std::optional<PhotoFormat> format_;
    std::optional<PixelFormatType> raw_;
    CaptureFlashMode flashMode_ = CaptureFlashMode::off;
};

struct CaptureResolvedPhotoSettings {
    std::int64_t uniqueID = 0;
    // Upright, as the processed photo is delivered.
    VideoDimensions photoDimensions;
    // The camera's own, as the RAW photo is delivered; zero without RAW.
    VideoDimensions rawPhotoDimensions;
    bool flashEnabled = false;
    int expectedPhotoCount = 0;
};

// One delivered photo.
class CapturePhoto {
public:
    CapturePhoto(bool raw, dispatch::Clock::TimePoint timestamp, CaptureResolvedPhotoSettings settings,
                 std::optional<fnd::Data> data)
        : raw_(raw), timestamp_(timestamp), settings_(settings), data_(std::move(data)) {}

    bool isRawPhoto() const { return raw_; }
    dispatch::Clock::TimePoint timestamp() const { return timestamp_; }
    const CaptureResolvedPhotoSettings& resolvedSettings() const { return settings_; }
    // A JPEG of the frame, upright for the connection's orientation; for a RAW photo a linear DNG of the camera's
    // pixels with the orientation in its tag. None for a failed capture.
    const std::optional<fnd::Data>& fileDataRepresentation() const { return data_; }

private:
    bool raw_;
    dispatch::Clock::TimePoint timestamp_;
    CaptureResolvedPhotoSettings settings_;
    std::optional<fnd::Data> data_;
};

class CapturePhotoOutput;

// Called on the output's capture queue: each photo (RAW first, then its processed companion), then the end of the
// capture.
class CapturePhotoCaptureDelegate {
public:
    virtual ~CapturePhotoCaptureDelegate() = default;
    virtual void captureOutputDidFinishProcessingPhoto(CapturePhotoOutput& output,
                                                       const std::shared_ptr<CapturePhoto>& photo,
                                                       const std::optional<fnd::Error>& error);
    virtual void captureOutputDidFinishCaptureForResolvedSettings(CapturePhotoOutput& output,
                                                                  const CaptureResolvedPhotoSettings& settings,
                                                                  const std::optional<fnd::Error>& error);
};

// Takes still photos of the session's camera.
class CapturePhotoOutput : public CaptureOutput {
public:
    static std::shared_ptr<CapturePhotoOutput> create();

    std::vector<VideoCodecType> availablePhotoCodecTypes() const { return {VideoCodecType::jpeg}; }
    // Only while joined to a camera that offers RAW.
    std::vector<PixelFormatType> availableRawPhotoPixelFormatTypes() const;
    std::vector<std::string> availableRawPhotoFileTypes() const;
    // Off, and on and auto with a camera that has a flash.
    std::vector<CaptureFlashMode> supportedFlashModes() const;

    // Takes the camera's current frame. A flash mode or RAW format the output does not offer raises
    // NSInvalidArgumentException, as on the platform; a session that is not running ends the capture with an error.
    // The delegate is held weakly.
    void capturePhoto(const std::shared_ptr<CapturePhotoSettings>& settings,
                      const std::shared_ptr<CapturePhotoCaptureDelegate>& delegate);

    struct Private {};
    explicit CapturePhotoOutput(Private);

protected:
    bool takesMediaType(MediaType mediaType) const override { return mediaType == MediaType::video; }

private:
    std::shared_ptr<CaptureDevice> camera() const;

    dispatch::Queue queue_;
};

} // namespace media
