/*
 * Keeps a stack of screens, shows the last one and keeps the bar in step with it. Pushes, pops and
 * whole replacements all go through replaceStack, which works out who comes and goes, swaps the
 * stack, installs the new top's view and refreshes the bar. The rest of the transition runs at
 * once or, when animated, waits in pending_ until the clock or the next stack change runs it.
 * updateBar brings the bar's items and height, the search results and the top view's insets into
 * line with the stack.
 */
#include "ui/NavigationController.h"

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/SearchController.h"

#include <algorithm>

namespace ui {

namespace {

bool contains(const std::vector<std::shared_ptr<ViewController>>& list, const std::shared_ptr<ViewController>& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// The root is set only once make_shared has returned, because replaceStack calls shared_from_this,
// which needs an owning pointer. A null root leaves the stack empty.
std::shared_ptr<NavigationController> NavigationController::create(std::shared_ptr<ViewController> root) {
    auto navigation = std::make_shared<NavigationController>();
    if (root) {
        navigation->setViewControllers({std::move(root)});
    }
    return navigation;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

// Created on first use, so the bar can be styled before the view is loaded.
NavigationBar& NavigationController::navigationBar() {
    if (!bar_) {
        bar_ = std::make_shared<NavigationBar>();
    }
    return *bar_;
}

void NavigationController::loadView() {
    ViewController::loadView();
    auto& container = *view();
    auto& bar = navigationBar();
    // The bar is owned by this controller and keeps the action, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    bar.setBackAction([weak] {
        if (auto self = weak.lock()) {
            self->popViewController(true);
        }
    });
    bar.setTranslatesAutoresizingMaskIntoConstraints(false);
    bar.setHidden(barHidden_);
    container.addSubview(bar.shared_from_this());
    // Kept as a member so that updateBar can change the height later without building a new
    // constraint.
    barHeight_ = bar.heightAnchor().constraintEqualToConstant(bar.intrinsicContentSize().height);
    LayoutConstraint::activate({
        bar.topAnchor().constraintEqualTo(container.safeAreaLayoutGuide()->topAnchor()),
        bar.leadingAnchor().constraintEqualTo(container.leadingAnchor()),
        bar.trailingAnchor().constraintEqualTo(container.trailingAnchor()),
        barHeight_,
    });
    // Screens may have been stacked before the view existed; replaceStack then skipped their
    // installation, so the top one is installed here.
    if (auto top = topViewController()) {
        install(top);
    }
    updateBar();
}

// Goes below the bar so that the bar stays in front. placeTopView works on the top of stack_, so
// the stack must already end in this controller.
void NavigationController::install(const std::shared_ptr<ViewController>& controller) {
    auto& container = *view();
    auto& child = controller->view();
    child->setFrame(container.bounds());
    child->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    container.insertSubviewBelow(child, navigationBar().shared_from_this());
    placeTopView();
}

// Answers whether the top view takes the whole bounds. A hidden bar counts too, as there is
// nothing to stay clear of.
bool NavigationController::liesUnderBar(const ViewController& controller) {
    return barHidden_ || navigationBar().isTranslucent() || controller.extendedLayoutIncludesOpaqueBars();
}

void NavigationController::placeTopView() {
    auto top = topViewController();
    if (!top || !top->isViewLoaded() || !isViewLoaded()) {
        return;
    }
    Rect frame = view()->bounds();
    if (!liesUnderBar(*top)) {
        // With bounds 800 high, a top inset of 47 and a bar of 44, the view starts 91 down and is
        // 709 high. The minimum keeps the height from going negative in a very short container.
        double below = std::min(frame.height(), barBottom());
        frame = Rect(frame.minX(), frame.minY() + below, frame.width(), frame.height() - below);
    }
    top->viewIfLoaded()->setFrame(frame);
}

double NavigationController::barBottom() {
    double top = view()->safeAreaInsets().top;
    return barHidden_ ? top : top + navigationBar().intrinsicContentSize().height;
}

void NavigationController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    placeTopView();
    placeSearchResults();
}

void NavigationController::searchChanged() {
    auto& bar = navigationBar();
    // The cached size must be dropped first, since updateBar reads the bar's height again.
    bar.invalidateIntrinsicContentSize();
    bar.setNeedsLayout();
    updateBar();
}

// Safe to repeat: results already in place only get a new frame. Those of another search, or of
// one that no longer shows any, are taken out first. The search controller becomes a child of the
// top screen, though its view sits in this controller's view, just under the bar.
void NavigationController::placeSearchResults() {
    auto top = topViewController();
    auto search = top ? top->navigationItem().searchController() : nullptr;
    bool show = search && isViewLoaded() && search->showsResults();
    if (shownSearch_ && (shownSearch_ != search || !show)) {
        shownSearch_->willMove(nullptr);
        if (auto view = shownSearch_->viewIfLoaded()) {
            view->removeFromSuperview();
        }
        shownSearch_->removeFromParent();
        shownSearch_.reset();
    }
    if (!show) {
        return;
    }
    if (shownSearch_ != search) {
        top->addChild(search);
        view()->insertSubviewBelow(search->view(), navigationBar().shared_from_this());
        search->didMove(top);
        shownSearch_ = search;
    }
    Rect bounds = view()->bounds();
    double below = std::min(bounds.height(), barBottom());
    search->view()->setFrame(Rect(bounds.minX(), bounds.minY() + below, bounds.width(), bounds.height() - below));
}

void NavigationController::updateBar() {
    auto& bar = navigationBar();
    auto top = topViewController();
    // The screen just below the top: for A, B, C the index is 1, so B gives the back button. A
    // lone root has none.
    NavigationItem* back = stack_.size() > 1 ? &stack_[stack_.size() - 2]->navigationItem() : nullptr;
    bar.setItems(top ? &top->navigationItem() : nullptr, back);
    if (auto search = top ? top->navigationItem().searchController() : nullptr) {
        // Both captures are weak: the search controller keeps this observer, so holding itself
        // strongly would keep it alive for good.
        std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
        std::weak_ptr<SearchController> searching = search;
        search->setPresentationObserver([weak, searching] {
            auto self = weak.lock();
            auto top = self ? self->topViewController() : nullptr;
            // A screen pushed over the searching one since has a bar of its own.
            if (top && top->navigationItem().searchController() == searching.lock()) {
                self->searchChanged();
            }
        });
    }
    if (!isViewLoaded()) {
        return;
    }
    placeSearchResults();
    double height = bar.intrinsicContentSize().height;
    barHeight_->setConstant(height);
    if (top && top->isViewLoaded()) {
        auto insets = top->additionalSafeAreaInsets();
        // A view that runs under the bar gets the bar's height as extra inset: its own 10 plus a
        // bar of 44 gives 54. One placed below an opaque bar needs none, as its frame already
        // starts lower. The sum goes to the view, so the next call starts again from the
        // controller's own value.
        if (!barHidden_ && liesUnderBar(*top)) {
            insets.top += height;
        }
        top->viewIfLoaded()->setAdditionalSafeAreaInsets(insets);
        placeTopView();
    }
}

void NavigationController::viewWillLayoutSubviews() {
    Subclass::viewWillLayoutSubviews();
    // Runs the update only when the height differs. updateBar stores the new height in the
    // constraint, so the next layout pass finds them equal and the passes settle. The constraint
    // is null until the view loads.
    if (barHeight_ && barHeight_->constant() != navigationBar().intrinsicContentSize().height) {
        updateBar();
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    (void)animated;
    // Set before updateBar, which reads it for the insets and the top view's frame.
    barHidden_ = hidden;
    navigationBar().setHidden(hidden);
    updateBar();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
    if (auto top = topViewController()) {
        return {top};
    }
    return {};
}

void NavigationController::finishPendingTransition() {
    if (pending_ && *pending_) {
        // The slot is shared with the clock's callback. Emptying it before the call makes that
        // callback find nothing later, so a transition ends just once.
        auto finish = std::move(*pending_);
        *pending_ = nullptr;
        finish();
    }
    pending_.reset();
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    if (!controller) {
        return;
    }
    if (contains(stack_, controller)) {
        reportLayoutDiagnostic("Pushing the same view controller instance more than once is not supported");
        return;
    }
    // Edits a copy, because replaceStack compares the new list with the current stack_.
    auto stack = stack_;
    stack.push_back(controller);
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root is never popped; with one screen or none the answer is null.
    if (stack_.size() < 2) {
        return nullptr;
    }
    auto popped = stack_.back();
    auto stack = stack_;
    stack.pop_back();
    replaceStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // From A, B, C, D to B, the answer is C, D and the stack becomes A, B. An unknown screen, or
    // the one already on top, changes nothing.
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (it == stack_.end() || it + 1 == stack_.end()) {
        return {};
    }
    // Copied before the call, which replaces stack_ and so invalidates the iterator.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    replaceStack(std::vector<std::shared_ptr<ViewController>>(stack_.begin(), it + 1), animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    return stack_.empty() ? std::vector<std::shared_ptr<ViewController>>{}
                          : popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    replaceStack(std::move(controllers), animated);
}

bool NavigationController::simulateBackButtonTap() {
    if (barHidden_ || !navigationBar().showsBackButton()) {
        return false;
    }
    popViewController(true);
    return true;
}

void NavigationController::replaceStack(std::vector<std::shared_ptr<ViewController>> stack, bool animated) {
    // Ends the earlier transition first, so its views and parent links are settled before the new
    // difference is taken.
    finishPendingTransition();
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    auto from = topViewController();
    std::vector<std::shared_ptr<ViewController>> added;
    std::vector<std::shared_ptr<ViewController>> removed;
    // Going from A, B, C to A, D adds D and removes B and C. The second check keeps a screen
    // listed twice from being added as a child twice.
    for (const auto& controller : stack) {
        if (!contains(stack_, controller) && !contains(added, controller)) {
            added.push_back(controller);
        }
    }
    for (const auto& controller : stack_) {
        if (!contains(stack, controller)) {
            removed.push_back(controller);
        }
    }
    for (const auto& controller : removed) {
        controller->willMove(nullptr);
        // The moving flags stay set through the appearance calls below, until finishContainment
        // clears them.
        controller->movingFromParent_ = true;
    }
    for (const auto& controller : added) {
        addChild(controller);
        controller->movingToParent_ = true;
    }
    stack_ = std::move(stack);
    auto to = topViewController();

    // Takes the controller as a parameter instead of capturing it, since this closure is copied
    // into the pending finish.
    auto finishContainment = [removed, added](const std::shared_ptr<NavigationController>& self) {
        for (const auto& controller : removed) {
            // Removes the view only while it still sits in this controller's view; it may have
            // been moved elsewhere meanwhile.
            if (auto view = controller->viewIfLoaded(); view && view->superview() == self->viewIfLoaded()) {
                view->removeFromSuperview();
            }
            controller->removeFromParent();
            controller->movingFromParent_ = false;
        }
        for (const auto& controller : added) {
            controller->movingToParent_ = false;
            controller->didMove(self);
        }
    };
    // With the same top, as when A, B, C becomes A, C, or with no view yet, there is nothing to
    // transition, so only the bar and the parent links are updated.
    if (from == to || !isViewLoaded()) {
        updateBar();
        finishContainment(self);
        return;
    }

    if (to) {
        install(to);
    }
    // Comes after install, which loads the new top's view; updateBar skips the insets of a view
    // not yet loaded.
    updateBar();
    bool shown = isAppearingOrAppeared();
    bool animate = animated && hasAppeared() && View::areAnimationsEnabled();
    if (shown) {
        if (from) {
            from->beginAppearanceTransition(false, animate);
        }
        if (to) {
            to->beginAppearanceTransition(true, animate);
        }
    }
    if (auto delegate = delegate_.lock(); delegate && to) {
        delegate->navigationControllerWillShow(*this, to, animate);
    }
    // Held by the controller while pending, so it must not hold the controller.
    auto finish = [weak = std::weak_ptr(self), from, to, shown, animate, finishContainment] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (shown) {
            if (from) {
                from->endAppearanceTransition();
            }
            // While the controller is still appearing, its own end brings the new top's.
            if (to && self->hasAppeared()) {
                to->endAppearanceTransition();
            }
        }
        // After a push the old top is still in the stack, so finishContainment does not touch its
        // view; it is taken out here.
        if (from && from != self->topViewController()) {
            if (auto view = from->viewIfLoaded(); view && view->superview() == self->viewIfLoaded()) {
                view->removeFromSuperview();
            }
        }
        finishContainment(self);
        if (auto delegate = self->delegate_.lock(); delegate && to) {
            delegate->navigationControllerDidShow(*self, to, animate);
        }
    };
    if (!animate) {
        finish();
        return;
    }
    // The function sits in a shared slot, so the clock or finishPendingTransition, whichever comes
    // first, takes it out and runs it.
    pending_ = std::make_shared<std::function<void()>>(std::move(finish));
    auto& clock = dispatch::clock();
    // Captures the slot and not the controller, so a waiting timer does not keep the controller
    // alive.
    clock.schedule(clock.after(dispatch::Seconds(transitionDuration)), dispatch::Queue::main(), [pending = pending_] {
        if (*pending) {
            auto run = std::move(*pending);
            *pending = nullptr;
            run();
        }
    });
}

} // namespace ui
