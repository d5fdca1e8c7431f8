#pragma once

// Internal to the media area: how photos become files.

#include "foundation/Data.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"

#include <optional>

namespace media::detail {

// The bitmap turned so that it is shown upright without an orientation.
std::optional<ui::Bitmap> uprightBitmap(const ui::Bitmap& bitmap, ui::Image::Orientation orientation);

// A linear DNG: 16-bit linear RGB samples of the camera's pixels, with the orientation in its tag.
std::optional<fnd::Data> linearDNG(const ui::Bitmap& bitmap, ui::Image::Orientation orientation);

} // namespace media::detail
