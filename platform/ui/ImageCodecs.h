#pragma once

// Internal to the ui area: the encoders and decoders behind Image.

#include "foundation/Data.h"
#include "ui/Bitmap.h"

#include <optional>

namespace ui::detail {

bool looksLikePng(const fnd::Data& data);
bool looksLikeJpeg(const fnd::Data& data);
bool looksLikeHeif(const fnd::Data& data);

std::optional<Bitmap> decodePng(const fnd::Data& data);
std::optional<fnd::Data> encodePng(const Bitmap& bitmap);
std::optional<Bitmap> decodeJpeg(const fnd::Data& data);
// Quality 0...100.
std::optional<fnd::Data> encodeJpeg(const Bitmap& bitmap, int quality);
std::optional<Bitmap> decodeHeif(const fnd::Data& data);

} // namespace ui::detail
