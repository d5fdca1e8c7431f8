#pragma once

#include "ui/TabBar.h"
#include "ui/ViewController.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ui {

// Screens side by side, one shown at a time above a tab bar of their tab bar items. Only the selected screen
// follows the controller's appearance; selecting another one while shown swaps their appearance at once.
class TabBarController : public fnd::Subclass<TabBarController, ViewController> {
public:
    static void describe(fnd::ClassBuilder<TabBarController>& builder) { builder.name("TabBarController"); }

    TabBarController() = default;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return children(); }
    // Keeps the selected index when it is still in range, else selects the first screen.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    std::size_t selectedIndex() const { return selectedIndex_; }
    // An index out of range changes nothing.
    void setSelectedIndex(std::size_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& controller);
    TabBar& tabBar();

    void loadView() override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void install(const std::shared_ptr<ViewController>& controller);
    void uninstall(const std::shared_ptr<ViewController>& controller);
    void updateBar();

    std::size_t selectedIndex_ = 0;
    std::shared_ptr<TabBar> bar_;
};

} // namespace ui
