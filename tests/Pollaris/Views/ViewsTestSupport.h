#pragma once

#include "support/ReferenceImage.h"
#include "support/ViewTestSupport.h"
#include "support/SourceTree.h"
#include "ui/Application.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/TraitCollection.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace viewstest {

inline std::filesystem::path referenceDirectory() {
    return testsupport::sourcePath("tests/Pollaris/Views/reference");
}

// Renders the root in the light and the dark appearance and compares each with <name>-light.png / -dark.png.
inline void expectMatchesLightAndDarkReferences(ui::View& root, const std::string& name,
                                                const std::filesystem::path& directory = referenceDirectory()) {
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        auto traits = ui::TraitCollection::current();
        traits.userInterfaceStyle = style;
        ui::ScopedTraitCollection scoped(traits);
        root.setOverrideTraitCollection(traits);
        testsupport::expectMatchesReference(root, directory,
                                            name + (style == ui::UserInterfaceStyle::light ? "-light" : "-dark"));
    }
    root.setOverrideTraitCollection(std::nullopt);
}

// An image of straight RGBA pixels, row by row, at a scale.
inline std::shared_ptr<ui::Image> imageFromPixels(int width, int height, const std::vector<ui::Bitmap::Pixel>& pixels,
                                                  double scale = 1) {
    std::vector<std::uint8_t> bytes;
    for (const auto& p : pixels) {
        bytes.insert(bytes.end(), {p.red, p.green, p.blue, p.alpha});
    }
    return ui::Image::create(*ui::Bitmap::fromRGBA(width, height, bytes.data(), std::size_t(width) * 4), scale);
}

// Puts the process-wide text size back at the end of a test.
struct ContentSizeRestorer {
    ui::ScopedTraitCollection traits{ui::TraitCollection::current()};
    ~ContentSizeRestorer() {
        ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::large);
    }
};

} // namespace viewstest
