#pragma once

// Internal to the media area: finding codes in a picture.

#include "media/MetadataObject.h"
#include "ui/Bitmap.h"

#include <memory>
#include <vector>

namespace media::detail {

// Every code of the types in the bitmap.
std::vector<std::shared_ptr<MetadataObject>> readCodes(const ui::Bitmap& bitmap,
                                                       const std::vector<MetadataObjectType>& types,
                                                       dispatch::Clock::TimePoint time);

} // namespace media::detail
