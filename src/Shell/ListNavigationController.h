#pragma once

#include "ui/NavigationController.h"

#include <memory>

namespace brivant {

// Hosts the workflow list: portrait only, and the list decides the status-bar style.
class ListNavigationController : public fnd::Subclass<ListNavigationController, ui::NavigationController> {
public:
    static void describe(fnd::ClassBuilder<ListNavigationController>& builder) {
        builder.name("ListNavigationController");
    }

    static std::shared_ptr<ListNavigationController> create(std::shared_ptr<ui::ViewController> root);

    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return ui::InterfaceOrientationMask::portrait;
    }
    std::shared_ptr<ui::ViewController> childForStatusBarStyle() const override { return topViewController(); }
};

} // namespace brivant
