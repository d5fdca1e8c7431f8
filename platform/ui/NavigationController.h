#pragma once

#include "ui/NavigationBar.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class NavigationController;
class SearchController;

// Told as the navigation controller shows a screen (after a push, pop or stack change). Both optional.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShow(NavigationController& navigationController,
                                              const std::shared_ptr<ViewController>& viewController, bool animated) {
        (void)navigationController, (void)viewController, (void)animated;
    }
    virtual void navigationControllerDidShow(NavigationController& navigationController,
                                             const std::shared_ptr<ViewController>& viewController, bool animated) {
        (void)navigationController, (void)viewController, (void)animated;
    }
};

// A stack of screens, the top one shown under a navigation bar. A push or pop tells the outgoing and incoming
// screens of their disappearance and appearance (only while the controller itself is shown), the delegate of the
// screen it will show, and ends after the transition on the dispatch clock when animated (at once otherwise).
// A change of stack while a transition runs first ends that transition. The top screen's search, while it shows
// results, shows them between the bar and the foot of the screen.
class NavigationController : public fnd::Subclass<NavigationController, ViewController> {
public:
    static void describe(fnd::ClassBuilder<NavigationController>& builder) { builder.name("NavigationController"); }

    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root = nullptr);
    NavigationController() = default;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    std::shared_ptr<ViewController> topViewController() const;
    // What the top screen presents, else the top screen.
    std::shared_ptr<ViewController> visibleViewController() const;

    // Pushing a screen that is already on the stack is refused with a diagnostic.
    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // Nothing (and no change) with one screen or none.
    virtual std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                     bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    // The user's tap on the bar's back button: an animated pop and nothing else, when the bar shows one.
    // Returns whether it popped.
    bool simulateBackButtonTap();

    void loadView() override;
    // The bar keeps the height it asks for (a large title, or none), also when it changes without a push or pop.
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

private:
    void replaceStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated);
    void finishPendingTransition();
    void install(const std::shared_ptr<ViewController>& controller);
    void updateBar();
    // Whether the screen's view starts under the bar rather than below it.
    bool liesUnderBar(const ViewController& controller);
    void placeTopView();
    // The bar and the results follow the top screen's search.
    void searchChanged();
    void placeSearchResults();
    // How far from the top the bar reaches.
    double barBottom();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    LayoutConstraintPtr barHeight_;
    bool barHidden_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::shared_ptr<std::function<void()>> pending_;
    // The search controller whose results are shown, a child of the screen it searches.
    std::shared_ptr<SearchController> shownSearch_;
};

} // namespace ui
