/*
 * Ties a view tree to the controllers that fill it: a root controller and the chain of controllers
 * presented from it. Changes of root, visibility, size and traits are passed on to them, with size
 * changes announced before the new size is set and size classes worked out after. Questions about
 * the status bar and orientation go to the topmost controller that fills the screen. The methods
 * that hand out the window itself use shared_from_this(), so it must be owned by a shared pointer.
 */
#include "ui/Window.h"

#include "dispatch/Clock.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Event.h"
#include "ui/MainThread.h"
#include "ui/Screen.h"
#include "ui/ViewControllerTraits.h"
#include "ui/WindowScene.h"

namespace ui {

namespace {

bool fillsScreen(ModalPresentationStyle style) {
    return style == ModalPresentationStyle::fullScreen || style == ModalPresentationStyle::overFullScreen;
}

} // namespace

std::shared_ptr<Window> Window::create() {
    return create(Screen::main().bounds());
}

// Constructing a window directly skips both steps done here, fitting the traits to the device and
// size and adding the window to the application.
std::shared_ptr<Window> Window::create(const Rect& frame) {
    auto window = std::make_shared<Window>(frame);
    // The device's idiom and the size classes of it and the size. A window that has the process's traits keeps
    // following them (tests change them for a scope).
    auto traits = window->traitCollection();
    traits.userInterfaceIdiom = Device::current().userInterfaceIdiom();
    const auto classes = sizeClassesFor(frame.size, traits.userInterfaceIdiom);
    traits.horizontalSizeClass = classes.horizontal;
    traits.verticalSizeClass = classes.vertical;
    if (!(traits == window->traitCollection())) {
        window->setOverrideTraitCollection(traits);
    }
    Application::shared()->addWindow(window);
    return window;
}

std::shared_ptr<Window> Window::create(const std::shared_ptr<WindowScene>& scene) {
    auto window = create(scene ? scene->screen().bounds() : Screen::main().bounds());
    window->setWindowScene(scene);
    return window;
}

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : Subclass(frame) {}

// A tablet's height is always regular and its width is regular from 678. A phone is compact in
// height when lying down and regular in width only if it is also at least 896 wide: 844 by 390
// gives compact and compact, 926 by 428 regular and compact, 390 by 844 compact and regular. A
// square phone window counts as upright.
Window::SizeClasses Window::sizeClassesFor(Size size, UserInterfaceIdiom idiom) {
    using enum UserInterfaceSizeClass;
    // The widest phone lying on its side, and half of the widest tablet.
    constexpr double regularPhoneWidth = 896;
    constexpr double regularTabletWidth = 678;
    if (idiom == UserInterfaceIdiom::pad) {
        return {size.width >= regularTabletWidth ? regular : compact, regular};
    }
    const bool lying = size.width > size.height;
    return {lying && size.width >= regularPhoneWidth ? regular : compact, lying ? compact : regular};
}

// Reads the bounds, so it must run after they change. Traits are set only when a class differs, so
// a resize within the same classes sends no trait change.
void Window::updateSizeClasses() {
    auto traits = traitCollection();
    const auto classes = sizeClassesFor(bounds().size, traits.userInterfaceIdiom);
    if (classes != SizeClasses{traits.horizontalSizeClass, traits.verticalSizeClass}) {
        traits.horizontalSizeClass = classes.horizontal;
        traits.verticalSizeClass = classes.vertical;
        setTraitCollection(traits);
    }
}

Window::~Window() = default;

// Leaves the old scene before joining the new one, so the window isn't listed in both. The scene
// is held weakly, and one that is already gone is skipped.
void Window::setWindowScene(const std::shared_ptr<WindowScene>& scene) {
    if (auto old = scene_.lock()) {
        old->removeWindow(*this);
    }
    scene_ = scene;
    if (scene) {
        scene->addWindow(std::static_pointer_cast<Window>(shared_from_this()));
    }
}

// When the window is visible, the old controllers begin to disappear, the new root's view goes in
// and begins to appear, the old views come out and end, and the new root ends last. A null
// controller leaves the window without a root.
void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == root_) {
        return;
    }
    auto old = root_;
    std::vector<std::shared_ptr<ViewController>> leaving;
    if (old) {
        // Must be read while root_ is still the old root and before the presentation links are
        // cleared below. The list runs from the root up, and the reversed loops take the topmost
        // presented controller first.
        leaving = presentationChain();
        leaving.insert(leaving.begin(), old);
        if (visible_) {
            for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
                (*it)->beginAppearance(false, false);
            }
        }
    }
    root_ = std::move(controller);
    if (root_) {
        auto& view = root_->view();
        view->setFrame(bounds());
        view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
        addSubview(view);
        if (visible_) {
            root_->beginAppearance(true, false);
        }
    }
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
        if ((*it)->view_) {
            (*it)->view_->removeFromSuperview();
        }
        (*it)->endAppearance();
    }
    // The old root keeps nothing presented: the window it showed them in is no longer its.
    for (const auto& controller : leaving) {
        controller->presented_.reset();
        controller->presenting_.reset();
    }
    if (root_ && visible_) {
        root_->endAppearance();
    }
}

void Window::makeKeyAndVisible() {
    requireMainThread();
    makeKey();
    setHidden(false);
    // Appearance calls are sent the first time only; calling again just makes the window key and
    // unhides it. A root set before this hears of its appearance here, a later one in
    // setRootViewController().
    if (!visible_) {
        visible_ = true;
        if (root_) {
            root_->beginAppearance(true, false);
            root_->endAppearance();
        }
    }
}

void Window::makeKey() {
    Application::shared()->setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const {
    return Application::shared()->keyWindow().get() == this;
}

double Window::scale() const {
    return traitCollection().displayScale;
}

void Window::setScale(double scale) {
    auto traits = traitCollection();
    traits.displayScale = scale;
    setTraitCollection(traits);
}

void Window::setTraitCollection(const TraitCollection& given) {
    auto previous = traitCollection();
    auto traits = given;
    // A new idiom changes the width limits, so the size classes given by the caller are replaced
    // by ones computed from the bounds. With the same idiom they are kept, which is what
    // updateSizeClasses() relies on.
    if (traits.userInterfaceIdiom != previous.userInterfaceIdiom) {
        const auto classes = sizeClassesFor(bounds().size, traits.userInterfaceIdiom);
        traits.horizontalSizeClass = classes.horizontal;
        traits.verticalSizeClass = classes.vertical;
    }
    setOverrideTraitCollection(traits);
    if (previous == traits) {
        return;
    }
    // The controllers whose views are in the window heard of it with their views; the others hear of it now.
    if (root_) {
        tellTraitChanges(*root_);
    }
    for (const auto& controller : presentationChain()) {
        tellTraitChanges(*controller);
    }
}

// Must run before the size is set, since it compares with the current bounds. An unchanged size,
// such as a mere move of the frame, announces nothing.
void Window::announceSize(Size size, TransitionCoordinator& coordinator) {
    if (size == bounds().size) {
        return;
    }
    if (root_) {
        root_->viewWillTransition(size, coordinator);
    }
    for (const auto& controller : presentationChain()) {
        controller->viewWillTransition(size, coordinator);
    }
}

void Window::setFrame(const Rect& frame) {
    // The coordinator's completions run once the new size is set.
    ImmediateTransitionCoordinator coordinator;
    announceSize(frame.size, coordinator);
    View::setFrame(frame);
    // Presented views that sit directly in the window are refitted here. A view that is not loaded
    // or has another superview is left alone.
    for (const auto& controller : presentationChain()) {
        if (controller->view_ && controller->view_->superview().get() == this) {
            controller->view_->setFrame(bounds());
        }
    }
    updateSizeClasses();
}

void Window::setBounds(const Rect& bounds) {
    ImmediateTransitionCoordinator coordinator;
    announceSize(bounds.size, coordinator);
    View::setBounds(bounds);
    updateSizeClasses();
}

// Lists the presented controllers from the lowest to the topmost, without the root. It is empty
// when there is no root.
std::vector<std::shared_ptr<ViewController>> Window::presentationChain() const {
    std::vector<std::shared_ptr<ViewController>> chain;
    if (!root_) {
        return chain;
    }
    for (auto controller = root_->presented_; controller; controller = controller->presented_) {
        chain.push_back(controller);
    }
    return chain;
}

// The last full screen controller in the chain wins. With a root, a fullScreen controller over it
// and a sheet on top, the fullScreen one is in charge. Null without a root, which the callers
// check.
std::shared_ptr<ViewController> Window::screenInCharge() const {
    auto inCharge = root_;
    for (const auto& controller : presentationChain()) {
        if (fillsScreen(controller->modalPresentationStyle())) {
            inCharge = controller;
        }
    }
    return inCharge;
}

StatusBarStyle Window::statusBarStyle() const {
    auto controller = screenInCharge();
    if (!controller) {
        return StatusBarStyle::default_;
    }
    // Follows the children until a controller names none, and that one decides the style. Whether
    // the bar is hidden is asked of the controller in charge directly.
    while (auto child = controller->childForStatusBarStyle()) {
        controller = child;
    }
    return controller->preferredStatusBarStyle();
}

bool Window::statusBarHidden() const {
    auto controller = screenInCharge();
    return controller && controller->prefersStatusBarHidden();
}

InterfaceOrientationMask Window::supportedInterfaceOrientations() const {
    auto controller = screenInCharge();
    return controller ? controller->supportedInterfaceOrientations() : InterfaceOrientationMask::allButUpsideDown;
}

bool Window::shouldAutorotate() const {
    auto controller = screenInCharge();
    return !controller || controller->shouldAutorotate();
}

std::shared_ptr<Responder> Window::nextResponder() const {
    return Application::shared();
}

// The shake goes to the first responder or, if there is none, to the window itself. It begins and
// ends at once with the same event, timed in seconds by the dispatch clock.
void Window::sendShake() {
    auto target = currentFirstResponder();
    if (!target) {
        target = shared_from_this();
    }
    double now = std::chrono::duration<double>(dispatch::clock().now().time_since_epoch()).count();
    Event event(EventType::motion, now, EventSubtype::motionShake);
    target->motionBegan(EventSubtype::motionShake, event);
    target->motionEnded(EventSubtype::motionShake, event);
}

} // namespace ui
