/*
 * Encodes an image as a JPEG before touching the disk, so a failed encoding leaves no file, and
 * writes it under a new UUID so that earlier images are kept.
 */
#include "Session/TemporaryImage.h"

#include "foundation/UUID.h"

namespace brivant {

std::optional<fnd::URL> storeTemporaryImage(fnd::FileManager& manager, const ui::Image& image) {
    auto jpeg = image.jpegData(1.0);
    if (!jpeg) {
        return std::nullopt;
    }
    auto path = manager.temporaryDirectory() / (fnd::UUID().uuidString() + ".jpg");
    if (!manager.createFile(path, *jpeg, fnd::FileProtection::complete)) {
        return std::nullopt;
    }
    return fnd::URL::fileURLWithPath(path.string());
}

} // namespace brivant
