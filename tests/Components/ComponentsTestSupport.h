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
        root->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activate({
            view->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
            view->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
            view->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        });
        if (top) {
            view->topAnchor().constraintEqualTo(root->topAnchor())->setActive(true);
        }
        root->layoutIfNeeded();
    }
};

inline std::filesystem::path referenceDirectory() {
    return testsupport::sourcePath("tests/Components/reference");
}

// Renders the view and compares it with reference/<name>.png.
inline void expectMatchesReference(ui::View& view, const std::string& name) {
    testsupport::expectMatchesReference(view, referenceDirectory(), name);
}

} // namespace componentstest
