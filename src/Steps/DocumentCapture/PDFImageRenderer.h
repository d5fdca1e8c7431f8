#pragma once

#include "foundation/Error.h"
#include "foundation/URL.h"
#include "ui/Image.h"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace brivant {

// Why the image renderer made no file. Equal and hashable as an enumeration.
enum class PDFImageRenderError { pathNotFound };

// "pdfImageRender.generalError".
std::string errorDescription(PDFImageRenderError error);
// Domain "BrivantCore.PDFImageRenderError", the case's position as code, the description as localised description.
fnd::Error toError(PDFImageRenderError error);

// Turns images into one PDF in the user caches directory, one page per image, every page as wide as the widest
// image and as high as the highest, each image drawn at its own size from the page's top left. The PDF is made
// under "ephemeral_<prefix>.pdf" and then stored as "<prefix>.pdf" through the shared file manager (which a host
// may replace), readable only by the owner; the prefix is reduced to one safe file-name component. Keeps no state.
class PDFImageRenderer {
public:
    PDFImageRenderer() = default;
    virtual ~PDFImageRenderer() = default;

    // The URL of the finished file. Fails with pathNotFound without a caches directory, else with the file error
    // of the step that failed (writing, reading back, storing, removing the temporary file), so that no URL names
    // a missing or stale file. The temporary file is gone afterwards whatever happened.
    virtual std::expected<fnd::URL, fnd::Error> renderImages(const std::vector<std::shared_ptr<ui::Image>>& images,
                                                             const std::string& fileNamePrefix);
};

} // namespace brivant
