#pragma once

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewTestSupport.h"
#include "ui/Application.h"
#include "ui/Bitmap.h"
#include "ui/Image.h"
#include "ui/TraitCollection.h"
#include "ui/Window.h"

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
    ~ContentSizeRestorer() { ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::large); }
};

// A window of a chosen size, the application's first, on the manual clock: what the step pages measure by.
struct PageWindow {
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock{clock};
    std::shared_ptr<ui::Window> window;

    explicit PageWindow(double height, double width) : window(ui::Window::create(ui::Rect(0, 0, width, height))) {
        window->setBackgroundColor(ui::Color::systemBackground());
    }
    // Puts the view over the whole window.
    void show(const std::shared_ptr<ui::View>& view) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(view);
        ui::LayoutConstraint::activate({view->topAnchor().constraintEqualTo(window->topAnchor()),
                                        view->leftAnchor().constraintEqualTo(window->leftAnchor()),
                                        view->rightAnchor().constraintEqualTo(window->rightAnchor()),
                                        view->bottomAnchor().constraintEqualTo(window->bottomAnchor())});
        settle();
    }
    // Lays out and runs what the layout passes left for the main queue.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            window->layoutIfNeeded();
            dispatch::drainMain();
        }
    }
    ui::Rect inWindow(const std::shared_ptr<ui::View>& view) {
        settle();
        return view->convertTo(view->bounds(), nullptr);
    }
};

} // namespace viewstest
