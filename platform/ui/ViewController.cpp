/*
 * Runs the life of a screen: loading its view on demand, telling it when it appears and
 * disappears, holding child screens and presenting other screens over it. Appearance is a small
 * state machine moved by begin and end calls, which pass from a parent to the children whose views
 * are inside its own. Presenting links two controllers, places the view with its surroundings in
 * the window or context, and begins the appearance changes; a callback after the transition ends
 * them and clears the flags. Dismissing walks the same links and undoes this for the whole stack
 * above the presenter.
 */
#include "ui/ViewController.h"

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"
#include "ui/Device.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/MainThread.h"
#include "ui/NavigationController.h"
#include "ui/PopoverBackgroundView.h"
#include "ui/PopoverPresentationController.h"
#include "ui/PresentationPlacement.h"
#include "ui/Screen.h"
#include "ui/SplitViewController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace ui {

// Completions wait until the coordinator is destroyed, then run in the order they were added. The
// coordinator's scope therefore has to enclose the whole size or trait change.
ImmediateTransitionCoordinator::~ImmediateTransitionCoordinator() {
    for (auto& completion : completions_) {
        completion();
    }
}

void ImmediateTransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                                std::function<void()> completion) {
    if (animation) {
        animation();
    }
    // Empty callbacks are dropped here because the destructor calls each stored one without a
    // test.
    if (completion) {
        completions_.push_back(std::move(completion));
    }
}

namespace {

std::string nameOf(const ViewController& controller) {
    return "<" + controller.objectClass().name() + ">";
}

// Automatic is treated as a page sheet, so the style tests below must go through this function.
// Comparing the raw style would miss a screen that was left on automatic.
ModalPresentationStyle effectiveStyle(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::automatic ? ModalPresentationStyle::pageSheet : style;
}

// Whether the presenter leaves the screen (and so disappears) under this style.
bool coversPresenter(ModalPresentationStyle style) {
    style = effectiveStyle(style);
    return style == ModalPresentationStyle::fullScreen || style == ModalPresentationStyle::currentContext;
}

// What a popover's card is drawn in: the elevated background, as the window's own views are not elevated.
Color raisedBackground() {
    return Color::dynamic(Color::white(), Color::rgba(28 / 255.0, 28 / 255.0, 30 / 255.0));
}

bool isSheet(ModalPresentationStyle style) {
    style = effectiveStyle(style);
    return style == ModalPresentationStyle::pageSheet || style == ModalPresentationStyle::formSheet;
}

// The end of a transition: after its duration on the dispatch clock when animated, else on a later turn.
void afterTransition(bool animated, std::function<void()> work) {
    if (animated && View::areAnimationsEnabled()) {
        auto& clock = dispatch::clock();
        clock.schedule(clock.after(dispatch::Seconds(ViewController::transitionDuration)), dispatch::Queue::main(),
                       std::move(work));
    } else {
        dispatch::Queue::main().async(std::move(work));
    }
}

template <class Container> std::shared_ptr<Container> nearestAncestor(const ViewController& controller) {
    // The search starts at the parent, so a container asked for its own kind gives the one around
    // it, not itself.
    for (auto parent = controller.parent(); parent; parent = parent->parent()) {
        if (auto container = std::dynamic_pointer_cast<Container>(parent)) {
            return container;
        }
    }
    return nullptr;
}

} // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

// --- The view

const std::shared_ptr<View>& ViewController::view() {
    // Asking for the view loads it and runs viewDidLoad. Code here that only wants to know whether
    // a view exists reads view_ instead.
    requireMainThread();
    loadViewIfNeeded();
    return view_;
}

void ViewController::loadViewIfNeeded() {
    requireMainThread();
    if (view_) {
        return;
    }
    loadView();
    // An override of loadView may return without setting a view. The qualified call then runs the
    // base version, so view_ is set before it is used below.
    if (!view_) {
        ViewController::loadView();
    }
    // Insets set before the view existed were only stored, so they are applied now, ahead of
    // viewDidLoad.
    if (additionalSafeAreaInsets_ != EdgeInsets{}) {
        view_->setAdditionalSafeAreaInsets(additionalSafeAreaInsets_);
    }
    viewDidLoad();
}

void ViewController::setView(std::shared_ptr<View> view) {
    requireMainThread();
    // The old view is told first that it has no controller, so it does not go on pointing here
    // after being replaced. Setting a view uses shared_from_this, so the controller must already
    // be owned by a shared_ptr and this cannot run in a constructor.
    if (view_) {
        view_->setOwningViewController(nullptr);
    }
    view_ = std::move(view);
    if (view_) {
        view_->setOwningViewController(shared_from_this());
    }
}

void ViewController::loadView() {
    requireMainThread();
    setView(View::create(Screen::main().bounds()));
}

// --- Appearance

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    requireMainThread();
    beginAppearance(isAppearing, animated);
}

void ViewController::endAppearanceTransition() {
    requireMainThread();
    endAppearance();
}

// A repeated begin in the same direction does nothing, while one in the opposite direction is
// taken even before the first has ended. A screen that is appearing and is then told to disappear
// gets viewWillDisappear without a viewDidAppear, and the next end call finishes the
// disappearance.
void ViewController::beginAppearance(bool appearing, bool animated) {
    requireMainThread();
    if (appearing) {
        if (appearState_ == AppearState::appearing || appearState_ == AppearState::appeared) {
            return;
        }
        // The state changes before any callback runs, so a callback that begins the same
        // appearance again returns at once.
        appearState_ = AppearState::appearing;
        appearanceAnimated_ = animated;
        loadViewIfNeeded();
        viewWillAppear(animated);
    } else {
        if (appearState_ == AppearState::disappearing || appearState_ == AppearState::disappeared) {
            return;
        }
        appearState_ = AppearState::disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        // The children are gathered after this screen's own callback, so a child whose view was
        // added in viewWillAppear is included. The list is a copy, which lets callbacks add or
        // remove children during the loop.
        for (const auto& child : childrenForAppearance()) {
            child->beginAppearance(appearing, animated);
        }
    }
}

void ViewController::endAppearance() {
    requireMainThread();
    if (appearState_ == AppearState::appearing) {
        appearState_ = AppearState::appeared;
        // The animated value is the one stored by the matching begin, since an end call takes no
        // argument.
        viewDidAppear(appearanceAnimated_);
        // The screen takes first responder only when nobody has it, so a field focused in
        // viewDidAppear keeps it. As children end their appearance later, a parent that can be
        // first responder comes before them.
        if (canBecomeFirstResponder() && !currentFirstResponder()) {
            becomeFirstResponder();
        }
    } else if (appearState_ == AppearState::disappearing) {
        appearState_ = AppearState::disappeared;
        viewDidDisappear(appearanceAnimated_);
        if (isFirstResponder()) {
            resignFirstResponder();
        }
    } else {
        // An end without a begin stops here and does not reach the children either.
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        for (const auto& child : childrenForAppearance()) {
            child->endAppearance();
        }
    }
}

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
    requireMainThread();
    std::vector<std::shared_ptr<ViewController>> shown;
    if (!view_) {
        return shown;
    }
    for (const auto& child : children_) {
        // A child counts only if its view is loaded and lies inside this one. A container can thus
        // hold many children and pass appearance on to just those it shows. Reading view_ avoids
        // loading the views of the others.
        if (child->view_ && child->view_->isDescendantOf(*view_)) {
            shown.push_back(child);
        }
    }
    return shown;
}

bool ViewController::isAppearingOrAppeared() const {
    requireMainThread();
    return appearState_ == AppearState::appearing || appearState_ == AppearState::appeared;
}

bool ViewController::hasAppeared() const {
    requireMainThread();
    return appearState_ == AppearState::appeared;
}

// --- Layout, size and traits

void ViewController::viewWillTransition(Size size, TransitionCoordinator& coordinator) {
    requireMainThread();
    // The loop runs over a copy because a child's override may change the list of children.
    for (const auto& child : std::vector(children_)) {
        child->viewWillTransition(size, coordinator);
    }
}

// The first call compares with the current collection, so a screen whose traits already differ
// from it is told of a change straight away.
void ViewController::tellTraitChanges() {
    if (!toldTraits_) {
        toldTraits_ = TraitCollection::current();
    }
    if (auto now = traitCollection(); !(now == *toldTraits_)) {
        // The new traits are stored before the callback. If the callback leads back here, the
        // comparison finds nothing new and does not tell the screen twice.
        auto previous = std::exchange(*toldTraits_, now);
        traitCollectionDidChange(previous);
    }
    // Children are visited even when this screen's traits are the same, because theirs may differ.
    for (const auto& child : std::vector(children())) {
        child->tellTraitChanges();
    }
}

TraitCollection ViewController::traitCollection() const {
    requireMainThread();
    // A screen out of the window (below the top of a stack, an unselected tab) keeps its container's traits.
    if (view_ && view_->window()) {
        return view_->traitCollection();
    }
    // The parent answers by the same rule, so the question climbs until it finds a controller
    // whose view is in a window. A presented root, having no parent, asks its presenter instead.
    if (auto parent = parent_.lock()) {
        return parent->traitCollection();
    }
    if (auto presenting = presenting_.lock()) {
        return presenting->traitCollection();
    }
    return view_ ? view_->traitCollection() : TraitCollection::current();
}

void ViewController::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
    requireMainThread();
    additionalSafeAreaInsets_ = insets;
    if (view_) {
        view_->setAdditionalSafeAreaInsets(insets);
    }
}

// --- Containment

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
    requireMainThread();
    // Null, the controller itself and a child already held here are ignored, so adding twice
    // neither repeats the entry nor calls willMove again.
    if (!child || child.get() == this || child->parent_.lock().get() == this) {
        return;
    }
    // A child has one parent at a time. It leaves the old one with the full pair of move callbacks
    // before it hears of the new one.
    if (child->parent()) {
        child->willMove(nullptr);
        child->removeFromParent();
    }
    child->willMove(shared_from_this());
    children_.push_back(child);
    // The parent owns the child and the child refers back weakly, which avoids an ownership cycle.
    // Neither didMove for the new parent nor the adding of the child's view happens here; both are
    // left to the caller.
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParent() {
    requireMainThread();
    auto parent = parent_.lock();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last strong reference, so this one keeps the controller alive
    // through the erase and the callback.
    auto self = shared_from_this();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    // The link is cleared before didMove, so the callback already sees a controller without a
    // parent. The matching willMove(nullptr) is not called here and is up to the caller.
    parent_.reset();
    didMove(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    requireMainThread();
    return nearestAncestor<NavigationController>(*this);
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    requireMainThread();
    return nearestAncestor<TabBarController>(*this);
}

std::shared_ptr<SplitViewController> ViewController::splitViewController() const {
    requireMainThread();
    return nearestAncestor<SplitViewController>(*this);
}

// --- Titles and items

void ViewController::setTitle(std::optional<std::string> title) {
    requireMainThread();
    // The title is stored first because the two calls below may create their items, which start
    // from title_.
    title_ = title;
    navigationItem().setTitle(title);
    tabBarItem()->setTitle(std::move(title));
}

NavigationItem& ViewController::navigationItem() {
    requireMainThread();
    if (!navigationItem_) {
        navigationItem_ = std::make_unique<NavigationItem>(title_);
    }
    return *navigationItem_;
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
    requireMainThread();
    if (!tabBarItem_) {
        tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr);
    }
    return tabBarItem_;
}

void ViewController::setEditing(bool editing, bool animated) {
    requireMainThread();
    (void)animated;
    editing_ = editing;
}

// --- Presentation

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    requireMainThread();
    // A child inside a presented container has no presenter of its own, so the walk goes up to the
    // container and answers with that one's presenter.
    for (auto* controller = this; controller != nullptr;) {
        if (auto presenting = controller->presenting_.lock()) {
            return presenting;
        }
        auto parent = controller->parent_.lock();
        controller = parent.get();
    }
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    requireMainThread();
    if (presented_) {
        return presented_;
    }
    // A child answers what its context presents.
    for (auto parent = parent_.lock(); parent; parent = parent->parent()) {
        if (parent->presented_) {
            return parent->presented_;
        }
    }
    return nullptr;
}

void ViewController::setModalPresentationStyle(ModalPresentationStyle style) {
    requireMainThread();
    modalPresentationStyle_ = style;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationController() {
    requireMainThread();
    if (modalPresentationStyle_ != ModalPresentationStyle::popover) {
        return nullptr;
    }
    // Created on first request and then kept, so settings such as the anchor last until the
    // popover is shown. It gets a weak reference because this controller owns it.
    if (!popover_) {
        popover_ = std::make_shared<PopoverPresentationController>(weak_from_this());
    }
    return popover_;
}

std::shared_ptr<ViewController> ViewController::presentationContext() {
    requireMainThread();
    auto context = shared_from_this();
    // The nearest controller that defines a context wins, starting with this one. If none does,
    // the last one visited is the root: a screen in a navigation controller inside a tab
    // controller presents from the tab controller.
    for (auto controller = context; controller; controller = controller->parent()) {
        if (controller->definesPresentationContext_) {
            return controller;
        }
        context = controller;
    }
    return context;
}

std::shared_ptr<Window> ViewController::windowOfView() const {
    requireMainThread();
    return view_ ? std::dynamic_pointer_cast<Window>(view_->window()) : nullptr;
}

bool ViewController::transitionRunning() const {
    requireMainThread();
    auto window = windowOfView();
    if (!window) {
        return false;
    }
    // The whole chain in the window is checked, not just this screen, so a transition between two
    // other screens in it counts too.
    for (const auto& controller : window->presentationChain()) {
        if (controller->beingPresented_ || controller->beingDismissed_) {
            return true;
        }
    }
    return false;
}

// The view must be loaded already, as view_ is used without a test; present makes sure of that.
void ViewController::placePresentedView(View& container) {
    requireMainThread();
    // A presented screen hides what it covers unless its style is to show it.
    auto style = effectiveStyle(modalPresentationStyle_);
    const bool showsCovered = style == ModalPresentationStyle::overFullScreen ||
                              style == ModalPresentationStyle::overCurrentContext ||
                              style == ModalPresentationStyle::none;
    // A card stands above the screen it covers: its backgrounds are the elevated ones, a shade off black in the dark.
    const bool raised = isSheet(style) || style == ModalPresentationStyle::popover;
    // Passing nullopt also clears an elevated level left by an earlier showing as a card.
    view_->setUserInterfaceLevelOverride(raised ? std::optional(UserInterfaceLevel::elevated) : std::nullopt);
    // A background the screen chose itself is kept. Only a missing one is filled in, and not for
    // the styles meant to let the covered screen show through.
    if (!view_->backgroundColor() && !showsCovered) {
        view_->setBackgroundColor(Color::systemBackground());
    }
    container.addSubview(view_);
    placePresentation();
}

void ViewController::placePresentation() {
    auto container = view_ ? view_->superview() : nullptr;
    if (!container) {
        return;
    }
    auto window = std::dynamic_pointer_cast<Window>(container);
    if (!window) {
        // Shown in a context: over all of it.
        view_->setFrame(container->bounds());
        return;
    }
    // Clearing first makes it possible to place the same presentation again. It also returns the
    // presenter to its normal transform, which the tests for pushing it back depend on.
    removePresentationChrome();
    auto placement = presentationPlacement(modalPresentationStyle_, window->traitCollection(), window->bounds(),
                                           window->safeAreaInsets(), preferredContentSize_);
    // A popover on regular width is a card beside what it points at.
    auto popover = popoverPresentationController();
    // The anchor is empty for other styles and on compact width, so those keep the placement
    // worked out above.
    auto anchor = popover && window->traitCollection().horizontalSizeClass == UserInterfaceSizeClass::regular
                      ? popover->anchorRect(*window)
                      : std::nullopt;
    auto card = anchor ? popoverPlacement(window->bounds(), window->safeAreaInsets(), preferredContentSize_, *anchor,
                                          popover->permittedArrowDirections())
                       : PresentationPlacement{};
    // One that has no room beside what it points at shows as on compact width, unless it is to have no arrow.
    if (card.arrow || (anchor && popover->permittedArrowDirections() == PopoverArrowDirection::none)) {
        placement = card;
        popoverBackground_ = std::make_shared<PopoverBackgroundView>(
            window->bounds(), placement.frame, placement.arrow, raisedBackground(), [weak = weak_from_this()] {
                auto self = weak.lock();
                if (auto popover = self ? self->popoverPresentationController() : nullptr) {
                    popover->dismissForTouchOutside();
                }
            });
        window->insertSubviewBelow(popoverBackground_, view_);
    }
    view_->setFrame(placement.frame);
    if (placement.cornerRadius > 0) {
        view_->layer()->setCornerRadius(placement.cornerRadius);
        view_->layer()->setMaskedCorners(placement.roundedCorners);
        view_->setClipsToBounds(true);
    }
    if (placement.dims) {
        dimming_ = View::create(window->bounds());
        // Touches on it reach nothing under it.
        dimming_->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
        window->insertSubviewBelow(dimming_, view_);
    }
    // Only a screen that fills the window is pushed back: one sheet over another leaves the lower one in place.
    auto presenter = presenting_.lock();
    auto below = presenter ? presenter->view_ : nullptr;
    // The presenter's view may sit deep inside containers. The climb ends at the ancestor placed
    // directly in the window, since that whole view has to move back.
    while (below && below->superview() && below->superview() != window) {
        below = below->superview();
    }
    // The identity test keeps a view that is already pushed back from being pushed again. Its
    // changed corners would then be saved as the original ones.
    if (placement.presenterTransform && below && below->superview() == window && below->frame() == window->bounds() &&
        below->transform().isIdentity()) {
        // The old corner radius and clipping are saved before they are changed, so removing the
        // chrome can put back the exact values. The reference is weak, as that view belongs to
        // another screen.
        pushedBack_ = PushedBack{below, below->layer()->cornerRadius(), below->clipsToBounds()};
        backdrop_ = View::create(window->bounds());
        backdrop_->setBackgroundColor(Color::black());
        // The backdrop goes under the presenter's view to fill whatever the transform uncovers
        // with black.
        window->insertSubviewBelow(backdrop_, below);
        below->setTransform(*placement.presenterTransform);
        below->layer()->setCornerRadius(sheetCornerRadius);
        below->setClipsToBounds(true);
    }
}

// It does nothing when no chrome was placed, so it can be called before each placement and after
// each dismissal. Going back to the identity transform is right because only views that had it are
// pushed back.
void ViewController::removePresentationChrome() {
    for (auto* view : {&dimming_, &backdrop_, &popoverBackground_}) {
        if (*view) {
            (*view)->removeFromSuperview();
            view->reset();
        }
    }
    if (pushedBack_) {
        if (auto view = pushedBack_->view.lock()) {
            view->setTransform(AffineTransform::identity());
            view->layer()->setCornerRadius(pushedBack_->cornerRadius);
            view->setClipsToBounds(pushedBack_->clips);
        }
        pushedBack_.reset();
    }
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
    requireMainThread();
    if (!controller) {
        return;
    }
    auto context = presentationContext();
    auto window = context->windowOfView();
    // A refusal reports the reason and changes no state, and the completion is not called. That is
    // why the checks come before the links are set.
    auto refuse = [&](const std::string& why) {
        reportLayoutDiagnostic("Attempt to present " + nameOf(*controller) + " on " + nameOf(*context) + " " + why);
    };
    if (controller->presenting_.lock() || controller->parent() || controller.get() == this) {
        return refuse("which is already shown (it is presented or a child)");
    }
    if (!window) {
        return refuse("whose view is not in the window hierarchy");
    }
    if (context->presented_) {
        return refuse("which is already presenting " + nameOf(*context->presented_));
    }
    if (transitionRunning()) {
        return refuse("while a presentation is in progress");
    }
    if (controller->modalPresentationStyle_ == ModalPresentationStyle::popover &&
        Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad &&
        !controller->popoverPresentationController()->hasAnchor()) {
        return refuse("as a popover without a source view or bar button item");
    }

    // The links are set before the view loads, so a viewDidLoad that tries to present something
    // else from the same context is refused. The context owns the presented controller, which
    // refers back weakly.
    context->presented_ = controller;
    controller->presenting_ = context;
    controller->beingPresented_ = true;
    controller->loadViewIfNeeded();
    auto style = effectiveStyle(controller->modalPresentationStyle_);
    // A context without a parent is the root, so its presentation goes in the window like the
    // others.
    bool inContext =
        (style == ModalPresentationStyle::currentContext || style == ModalPresentationStyle::overCurrentContext) &&
        context->parent();
    // The view is in place with its frame before the appearance callbacks, so viewWillAppear can
    // rely on both.
    controller->placePresentedView(inContext ? *context->view() : static_cast<View&>(*window));

    bool covers = coversPresenter(style);
    // Under a sheet or popover the presenter stays visible and gets no appearance callbacks. Full
    // screen and current context make it disappear.
    if (covers) {
        context->beginAppearance(false, animated);
    }
    controller->beginAppearance(true, animated);
    // The callback holds both controllers strongly, so they last until the transition has ended
    // even if the caller lets go of them.
    afterTransition(animated, [controller, context, covers, completion = std::move(completion)] {
        controller->endAppearance();
        if (covers) {
            context->endAppearance();
            // The covered screen gave up first responder only after the presented one appeared.
            if (!currentFirstResponder()) {
                controller->claimFirstResponder();
            }
        }
        // The flag is cleared before the completion runs, otherwise presenting or dismissing from
        // the completion would be refused as still in progress.
        controller->beingPresented_ = false;
        if (completion) {
            completion();
        }
    });
}

// The screen tries itself first, then its visible children in order, each with its own children,
// and stops at the first that accepts.
bool ViewController::claimFirstResponder() {
    if (appearState_ == AppearState::appeared && canBecomeFirstResponder() && becomeFirstResponder()) {
        return true;
    }
    return std::ranges::any_of(childrenForAppearance(), [](const auto& child) { return child->claimFirstResponder(); });
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    requireMainThread();
    // What this screen (or its nearest ancestor) presents, else the presentation it is part of.
    std::shared_ptr<ViewController> presenter;
    // If A presents B and B presents C, a call on B finds C as its presented screen and dismisses
    // it. A call on C finds B as its presenter and does the same. A child with neither link asks
    // its parent.
    for (auto controller = shared_from_this(); controller && !presenter; controller = controller->parent()) {
        presenter = controller->presented_ ? controller : controller->presenting_.lock();
    }
    // With nothing to dismiss the call ends here, without running the completion.
    if (!presenter) {
        return;
    }
    auto top = presenter->presented_;
    if (top->beingPresented_ || top->beingDismissed_ || transitionRunning() || presenter->transitionRunning()) {
        reportLayoutDiagnostic("Attempt to dismiss " + nameOf(*top) + " from " + nameOf(*presenter) +
                               " while a presentation or dismissal is in progress");
        return;
    }
    // Everything presented above the first one goes with it; the one in front disappears.
    std::vector<std::shared_ptr<ViewController>> chain;
    // The chain runs from the lowest presented screen to the front. Each one is marked, so a
    // second dismissal during the transition is refused.
    for (auto controller = top; controller; controller = controller->presented_) {
        chain.push_back(controller);
        controller->beingDismissed_ = true;
    }
    // Only the lowest screen's style matters, since that is the one that covered the presenter.
    // Screens in the middle go away without coming back into view.
    bool covers = coversPresenter(top->modalPresentationStyle_);
    // The loop goes from the front backwards. A screen already covered by a full-screen one has
    // disappeared before, so its begin call returns without a second viewWillDisappear.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->beginAppearance(false, animated);
    }
    if (covers) {
        presenter->beginAppearance(true, animated);
    }
    afterTransition(animated, [presenter, chain, covers, completion = std::move(completion)] {
        if (covers) {
            presenter->endAppearance();
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->endAppearance();
        }
        // Views and chrome stay until the transition is over. Removing the chrome also puts back a
        // presenter that was pushed behind a sheet.
        for (const auto& controller : chain) {
            controller->removePresentationChrome();
            if (controller->view_) {
                controller->view_->removeFromSuperview();
            }
            controller->presenting_.reset();
            controller->beingDismissed_ = false;
        }
        // The chain still holds each controller, so dropping the owning links does not destroy one
        // in the middle of the loop.
        for (const auto& controller : chain) {
            controller->presented_.reset();
        }
        // The link is cleared only if it still leads to the screen that was dismissed.
        if (presenter->presented_ == chain.front()) {
            presenter->presented_.reset();
        }
        // The dismissed screens gave up first responder as they went: the screen now on top takes it back.
        if (!currentFirstResponder()) {
            presenter->claimFirstResponder();
        }
        // The completion comes last, with flags and links already cleared, so it can present
        // another screen from the same presenter at once.
        if (completion) {
            completion();
        }
    });
}

void ViewController::dismissThen(std::function<void()> work) {
    requireMainThread();
    // The test also looks at ancestors, so a child of a presented container waits for the
    // dismissal. A screen that is not presented runs the work right away.
    if (presentingViewController()) {
        dismiss(true, std::move(work));
    } else if (work) {
        work();
    }
}

bool ViewController::simulateInteractiveDismissal() {
    requireMainThread();
    auto presenting = presenting_.lock();
    if (!presenting || !isSheet(modalPresentationStyle_)) {
        return false;
    }
    // The screen and all its descendants are searched with an explicit stack, so one child deep in
    // a container that is modal in presentation is enough to hold the sheet open.
    std::vector<ViewController*> pending{this};
    while (!pending.empty()) {
        auto* controller = pending.back();
        pending.pop_back();
        if (controller->modalInPresentation_) {
            return false;
        }
        for (const auto& child : controller->children_) {
            pending.push_back(child.get());
        }
    }
    dismiss(true);
    return true;
}

// --- Responding

std::shared_ptr<Responder> ViewController::nextResponder() const {
    requireMainThread();
    // Events go from the view's controller to the superview, so containers hear them through the
    // view tree. The presenter is next, and the parent is the answer when there is neither.
    if (view_) {
        if (auto superview = view_->superview()) {
            return superview;
        }
    }
    if (auto presenting = presenting_.lock()) {
        return presenting;
    }
    return parent_.lock();
}

bool ViewController::isInWindow() const {
    return view_ && view_->window();
}

bool ViewController::becomeFirstResponder() {
    requireMainThread();
    // A controller outside a window cannot take first responder. The test reads view_, so asking
    // does not load the view.
    return view_ && view_->window() && Responder::becomeFirstResponder();
}

// --- Status bar and orientation

InterfaceOrientationMask ViewController::supportedInterfaceOrientations() const {
    requireMainThread();
    return Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad
               ? InterfaceOrientationMask::all
               : InterfaceOrientationMask::allButUpsideDown;
}

} // namespace ui
