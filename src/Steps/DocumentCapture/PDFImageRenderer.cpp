/*
 * Writes a list of images into one PDF through a temporary file. The page size is measured first,
 * the PDF is drawn to the temporary path, its bytes are read back and handed to the shared file
 * manager under the final name, and the temporary file is removed last. Failures from the writing
 * onwards pass through a helper that tries to clean up and returns the first error.
 */
#include "Steps/DocumentCapture/PDFImageRenderer.h"

#include "Configuration/Localizations.h"
#include "foundation/FileManager.h"
#include "foundation/FileNameComponent.h"
#include "ui/PdfContext.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace brivant {

namespace {

// Removes the temporary file wherever a manager sees it; a directory of that name is not ours to remove.
std::expected<void, fnd::Error> removeTemporary(const std::filesystem::path& path) {
    // The two managers may differ, as the shared one can be replaced. The first that sees the path
    // settles the matter, and a file that neither sees counts as removed.
    for (const auto& manager : {fnd::FileManager::defaultManager(), fnd::FileManager::shared()}) {
        bool isDirectory = false;
        if (manager->fileExists(path, &isDirectory)) {
            if (isDirectory) {
                return {};
            }
            return manager->removeItem(path);
        }
    }
    return {};
}

// The failure, after the temporary file has gone; a failed removal does not hide the failure that came first.
std::unexpected<fnd::Error> failRemovingTemporary(const std::filesystem::path& temporary, fnd::Error error) {
    (void)removeTemporary(temporary);
    return std::unexpected(std::move(error));
}

} // namespace

std::string errorDescription(PDFImageRenderError) {
    return localizations::pdfImageRender::generalError();
}

fnd::Error toError(PDFImageRenderError error) {
    return fnd::errorFromEnumeration("PDFImageRenderError", long(error), errorDescription(error));
}

std::expected<fnd::URL, fnd::Error>
PDFImageRenderer::renderImages(const std::vector<std::shared_ptr<ui::Image>>& images,
                               const std::string& fileNamePrefix) {
    const auto caches = fnd::FileManager::defaultManager()->cachesDirectory();
    bool isDirectory = false;
    // A plain file in the place of the caches directory is refused like a missing one. Nothing has
    // been written yet, so there is nothing to clean up.
    if (!fnd::FileManager::defaultManager()->fileExists(caches, &isDirectory) || !isDirectory) {
        return std::unexpected(toError(PDFImageRenderError::pathNotFound));
    }
    // The prefix is made safe before either path is built from it: "scan" gives "scan.pdf" and
    // "ephemeral_scan.pdf", both directly inside the caches directory.
    const std::string fileName = fnd::safeFileNameComponent(fileNamePrefix) + ".pdf";
    const auto finalPath = caches / fileName;
    const auto temporaryPath = caches / ("ephemeral_" + fileName);

    // Measured separately: the page may be as wide as one image and as high as another.
    ui::Size pageSize;
    // Images of 100 by 300 and 200 by 150 give pages of 200 by 300. Null images do not count.
    for (const auto& image : images) {
        if (image) {
            pageSize.width = std::max(pageSize.width, image->size().width);
            pageSize.height = std::max(pageSize.height, image->size().height);
        }
    }
    ui::PdfRenderer renderer(ui::Rect(ui::Point(), pageSize));
    auto written = renderer.writePdf(temporaryPath, [&](ui::PdfContext& context) {
        for (const auto& image : images) {
            // The page is begun before the null check, so a null image leaves a blank page and the
            // later ones keep their page numbers.
            context.beginPage();
            if (image) {
                image->draw(context.graphicsContext(), ui::Rect(ui::Point(), image->size()));
            }
        }
    });
    if (!written) {
        return failRemovingTemporary(temporaryPath, written.error());
    }

    auto contents = fnd::FileManager::defaultManager()->contents(temporaryPath);
    if (!contents) {
        // Reading back yields no error of its own, only an empty value, so a general input/output
        // error stands for it.
        return failRemovingTemporary(temporaryPath, fnd::FileError::fromErrno(EIO, temporaryPath, false));
    }
    auto stored = fnd::FileManager::shared()->createFile(finalPath, *contents, fnd::FileProtection::complete);
    if (!stored) {
        return failRemovingTemporary(temporaryPath, stored.error());
    }
    // The finished file is already stored here; if the removal fails, the caller gets the error
    // instead of the URL.
    if (auto removed = removeTemporary(temporaryPath); !removed) {
        return std::unexpected(removed.error());
    }
    return fnd::URL::fileURLWithPath(finalPath.string());
}

} // namespace brivant
