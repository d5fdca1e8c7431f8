/*
 * Creates the controller with the given root as its only screen, or with an empty stack for a null
 * root.
 */
#include "Shell/ListNavigationController.h"

#include <utility>

namespace brivant {

std::shared_ptr<ListNavigationController> ListNavigationController::create(std::shared_ptr<ui::ViewController> root) {
    auto controller = std::make_shared<ListNavigationController>();
    if (root) {
        controller->setViewControllers({std::move(root)});
    }
    return controller;
}

} // namespace brivant
