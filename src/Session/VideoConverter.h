#pragma once

#include "Session/FileInformation.h"
#include "foundation/Error.h"
#include "foundation/FileManager.h"

#include <expected>

namespace brivant {

// Converts a recorded video file to MP4 in place, before it is uploaded.
class VideoConverter {
public:
    virtual ~VideoConverter() = default;
    virtual std::expected<void, fnd::Error> convertVideoToMP4(const FileInformation& file,
                                                              fnd::FileManager& fileManager) = 0;
};

} // namespace brivant
