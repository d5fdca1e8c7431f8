/*
 * Support for tests that lay out a component and compare its picture with a stored one. Screen
 * puts a view into a root of fixed size and lays it out at once; expectMatchesReference then
 * renders a view to a PNG and counts the pixels that differ from the reference. Small differences
 * are tolerated, and a larger one leaves the rendering behind for inspection.
 */
#pragma once

#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/TempDirectory.h"
#include "support/ViewTestSupport.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace componentstest {

// A window-like root of the given size with the view pinned to its edges (or, for a footer, to its bottom).
struct Screen {
    std::shared_ptr<uitest::TestWindow> root;

    Screen(double width, double height) : root(std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, width, height))) {}

    void fill(const std::shared_ptr<ui::View>& view) { pin(view, true); }
    void pinToBottom(const std::shared_ptr<ui::View>& view) { pin(view, false); }

private:
    void pin(const std::shared_ptr<ui::View>& view, bool top) {
        // The view has to be in the root first, because constraints between the two need a common
        // ancestor when they are activated.
        root->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activate({
            view->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            view->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
            view->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        });
        // Without the top constraint the view's height comes from its own content, as a footer
        // needs.
        if (top) {
            view->topAnchor().constraintEqualTo(root->topAnchor())->setActive(true);
        }
        root->layoutIfNeeded();
    }
};

inline std::filesystem::path referenceDirectory() {
    return testsupport::sourcePath("tests/Components/reference");
}

// Renders the view and compares it with <folder>/<name>.png; BRIVANT_UPDATE_REFERENCE_IMAGES rewrites the
// reference from the rendering.
inline void expectMatchesReference(ui::View& view, const std::string& name,
                                   const std::filesystem::path& folder = referenceDirectory()) {
    auto reference = folder / (name + ".png");
    testsupport::TempDirectory directory;
    auto rendered = directory.path() / (name + ".png");
    ASSERT_TRUE(ui::renderToPNG(view, rendered).has_value());
    // Setting the variable is enough, even to an empty value. The folder must already exist, since
    // copying does not create it. The comparison below still runs, now against the fresh copy.
    if (std::getenv("BRIVANT_UPDATE_REFERENCE_IMAGES") != nullptr) {
        std::filesystem::copy_file(rendered, reference, std::filesystem::copy_options::overwrite_existing);
    }
    auto differing = testsupport::differingPixels(rendered, reference);
    ASSERT_TRUE(differing) << "missing or differently sized " << reference;
    auto image = ui::Image::fromFile(rendered);
    // Half a percent of the pixels may differ: 320 by 480 is 153600 pixels, so 768 pass and 769
    // fail. The division rounds down, so an image under 200 pixels has to match exactly.
    int allowed = image->bitmap().width() * image->bitmap().height() / 200;
    if (*differing > allowed) {
        // The file is named by the reference name alone, so a later failure under the same name
        // replaces it.
        auto kept = std::filesystem::temp_directory_path() / (name + "-actual.png");
        std::filesystem::copy_file(rendered, kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << *differing << " pixels differ from " << reference << "; the rendering is kept at " << kept
                      << "\n"
                      << ui::describeTree(view);
    }
}

} // namespace componentstest
