#pragma once

#include "Session/FileInformation.h"
#include "foundation/Data.h"
#include "foundation/FileManager.h"

#include <optional>

namespace brivant {

// The bytes of a recorded file, or nothing when it is missing or cannot be read. A file recorded as "image/heif"
// is re-encoded as JPEG at the highest quality (the record keeps saying HEIF); one that does not decode as an
// image is given as it is.
std::optional<fnd::Data> load(const fnd::FileManager& fileManager, const FileInformation& file);

} // namespace brivant
