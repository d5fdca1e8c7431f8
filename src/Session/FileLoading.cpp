/*
 * Reads a recorded file's bytes from disk and turns HEIF images into JPEG on the way.
 */
#include "Session/FileLoading.h"

#include "ui/Image.h"

namespace brivant {

std::optional<fnd::Data> load(const fnd::FileManager& fileManager, const FileInformation& file) {
    fnd::FileManager::Path path = file.fileURL.path();
    bool isDirectory = false;
    // A directory at the path counts as a missing file.
    if (!fileManager.fileExists(path, &isDirectory) || isDirectory) {
        return std::nullopt;
    }
    auto contents = fileManager.contents(path);
    if (contents && file.contentType == "image/heif") {
        if (auto image = ui::Image::fromData(*contents)) {
            if (auto jpeg = image->jpegData(1.0)) {
                return jpeg;
            }
        }
    }
    // Reached with the original bytes for other types, and also for HEIF when either the decoding
    // or the JPEG encoding gives nothing.
    return contents;
}

} // namespace brivant
