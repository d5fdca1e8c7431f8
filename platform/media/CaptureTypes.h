#pragma once

#include "foundation/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace media {

enum class MediaType { video, audio };

// Numbered as the platform numbers them.
enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class CaptureDevicePosition { unspecified = 0, back = 1, front = 2 };
enum class CaptureDeviceType { builtInWideAngleCamera, builtInMicrophone };
enum class CaptureTorchMode { off = 0, on = 1, automatic = 2 };
enum class CaptureFlashMode { off = 0, on = 1, automatic = 2 };

// How a connection turns the camera's picture; the camera's own pixels are landscape right.
enum class CaptureVideoOrientation { portrait = 1, portraitUpsideDown = 2, landscapeRight = 3, landscapeLeft = 4 };

// Pixel dimensions of a video format.
struct VideoDimensions {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const VideoDimensions&) const = default;
};

// Errors of the capture and media classes, in the platform's media domain.
namespace AVError {
inline constexpr std::string_view domain = "AVFoundationErrorDomain";
// In the user info of an error that ended a recording whose file is nevertheless complete and playable.
inline constexpr std::string_view recordingSuccessfullyFinishedKey = "AVErrorRecordingSuccessfullyFinishedKey";
enum Code : long {
    unknown = -11800,
    outOfMemory = -11801,
    sessionNotRunning = -11803,
    deviceAlreadyUsedByAnotherSession = -11804,
    noDataCaptured = -11805,
    maximumDurationReached = -11810,
    diskFull = -11807,
    exportFailed = -11820,
    decodeFailed = -11821,
    fileAlreadyExists = -11823,
    fileFormatNotRecognized = -11828,
    applicationIsNotAuthorizedToUseDevice = -11852,
};
fnd::Error make(long code, std::string description);
} // namespace AVError

} // namespace media
