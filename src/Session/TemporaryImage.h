#pragma once

#include "foundation/FileManager.h"
#include "foundation/URL.h"
#include "ui/Image.h"

#include <optional>

namespace brivant {

// Writes the image as a best-quality JPEG file, readable only by the app, named by a new UUID with the extension
// "jpg" in the manager's temporary directory. Nothing when the image cannot be encoded or the file not written.
std::optional<fnd::URL> storeTemporaryImage(fnd::FileManager& manager, const ui::Image& image);

} // namespace brivant
