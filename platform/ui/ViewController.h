#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/NavigationItem.h"
#include "ui/OptionSet.h"
#include "ui/Responder.h"
#include "ui/TabBarItem.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class StateRestorationCoder;

class NavigationController;
class PopoverPresentationController;
class SplitViewController;
class TabBarController;
class Window;

enum class ModalPresentationStyle {
    automatic,
    fullScreen,
    pageSheet,
    formSheet,
    currentContext,
    overFullScreen,
    overCurrentContext,
    popover,
    none,
};
enum class ModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve, partialCurl };
enum class StatusBarStyle { default_, lightContent, darkContent };

enum class InterfaceOrientation { unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight };
enum class InterfaceOrientationMask : unsigned {
    portrait = 1u << 1,
    portraitUpsideDown = 1u << 2,
    landscapeRight = 1u << 3,
    landscapeLeft = 1u << 4,
    landscape = (1u << 3) | (1u << 4),
    all = 30,
    allButUpsideDown = 26,
};
template <> struct IsOptionSet<InterfaceOrientationMask> : std::true_type {};

// Told of a size change: work to run beside the change's animation and once it is over.
class TransitionCoordinator {
public:
    virtual ~TransitionCoordinator() = default;
    virtual bool isAnimated() const = 0;
    virtual double transitionDuration() const = 0;
    // The alongside work runs at once; the completion when the transition ends.
    virtual void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) = 0;
};

// A change without an animation: the alongside work at once, the completions when it goes (after the change).
class ImmediateTransitionCoordinator final : public TransitionCoordinator {
public:
    ImmediateTransitionCoordinator() = default;
    ImmediateTransitionCoordinator(const ImmediateTransitionCoordinator&) = delete;
    ImmediateTransitionCoordinator& operator=(const ImmediateTransitionCoordinator&) = delete;
    ~ImmediateTransitionCoordinator() override;
    bool isAnimated() const override { return false; }
    double transitionDuration() const override { return 0; }
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion) override;

private:
    std::vector<std::function<void()>> completions_;
};

// Manages one screen: its view, made on first use; the appearance callbacks in the platform's order; children
// (containment) and presented screens. A parent owns its children and a presenting screen owns the one it presents;
// the links back are weak. A responder after its view: a screen that can become first responder becomes it when
// it has appeared and no other responder is first, and gives it up when it has disappeared. Main thread only.
class ViewController : public fnd::Subclass<ViewController, fnd::Object>, public Responder {
public:
    static void describe(fnd::ClassBuilder<ViewController>& builder) { builder.name("ViewController"); }

    std::shared_ptr<ViewController> shared_from_this() {
        return std::static_pointer_cast<ViewController>(fnd::Object::shared_from_this());
    }
    std::weak_ptr<ViewController> weak_from_this() const {
        return std::static_pointer_cast<ViewController>(
            std::const_pointer_cast<fnd::Object>(fnd::Object::weak_from_this().lock()));
    }

    ViewController();
    ~ViewController() override;

    // --- The view
    // Loads it on first use: loadView, then viewDidLoad.
    const std::shared_ptr<View>& view();
    const std::shared_ptr<View>& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded();
    void setView(std::shared_ptr<View> view);
    // Makes the view (a plain view the size of the main screen by default); an override sets one with setView.
    virtual void loadView();
    virtual void viewDidLoad() {}

    // --- Appearance
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Starts or ends an appearance change by hand (a custom container's): repeated starts in the same direction
    // call nothing.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    // On, a container's own appearance changes reach the children it shows.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParent() const { return movingToParent_; }
    bool isMovingFromParent() const { return movingFromParent_; }

    // --- Layout, size and traits
    // Around every layout of the view's subviews.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Before the window's size changes; passed on to the children and the presented screen.
    virtual void viewWillTransition(Size size, TransitionCoordinator& coordinator);
    virtual void traitCollectionDidChange(const TraitCollection& previous) { (void)previous; }
    TraitCollection traitCollection() const;
    // Tells this screen, then its children, of the traits that differ from the ones each last heard of: a screen
    // configured before it is in a window hears of the window's when its view joins one, and hears of a change once
    // whether it comes with its view or through its container. Called by the window and the views.
    void tellTraitChanges();
    Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(Size size) { preferredContentSize_ = size; }
    EdgeInsets additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(const EdgeInsets& insets);

    // --- Containment
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    // Adds the child (calling its willMove); the caller adds its view and then calls didMove.
    void addChild(const std::shared_ptr<ViewController>& child);
    // Takes this controller from its parent (calling didMove with none); the caller calls willMove(nullptr)
    // and removes the view first.
    void removeFromParent();
    virtual void willMove(const std::shared_ptr<ViewController>& parent) { (void)parent; }
    virtual void didMove(const std::shared_ptr<ViewController>& parent) { (void)parent; }

    // The nearest container of each kind above (or for a presented screen, of its presenter).
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    std::shared_ptr<SplitViewController> splitViewController() const;

    // --- Titles and items
    const std::optional<std::string>& title() const { return title_; }
    // Also the navigation item's title and the tab bar item's.
    virtual void setTitle(std::optional<std::string> title);
    NavigationItem& navigationItem();
    // A container may answer another screen's item.
    virtual const std::shared_ptr<TabBarItem>& tabBarItem();
    virtual void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    // Whether the root view also lies under an opaque navigation bar (it always lies under a translucent one).
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayoutIncludesOpaqueBars_; }
    void setExtendedLayoutIncludesOpaqueBars(bool extends) { extendedLayoutIncludesOpaqueBars_ = extends; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);

    // --- Presentation
    // Shows `controller` over this screen's context (the nearest ancestor that defines one, else the root of the
    // containment). The completion runs after the appearance ends: on the dispatch clock after the transition when
    // animated, on a later turn of the main queue otherwise. Refused with a diagnostic while the context is
    // presenting or a transition is running, when the controller is already shown, or outside a window.
    void present(const std::shared_ptr<ViewController>& controller, bool animated,
                 std::function<void()> completion = {});
    // Dismisses what this screen or its nearest ancestor presents (everything above it), else the presentation
    // this screen is part of. Refused with a diagnostic while a transition runs.
    virtual void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentingViewController() const;
    std::shared_ptr<ViewController> presentedViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return modalPresentationStyle_; }
    virtual void setModalPresentationStyle(ModalPresentationStyle style);
    ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { modalTransitionStyle_ = style; }
    // On, the user cannot swipe the sheet away.
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
    bool definesPresentationContext() const { return definesPresentationContext_; }
    void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
    // There while the presentation style is popover.
    std::shared_ptr<PopoverPresentationController> popoverPresentationController();
    // Whether it shows as a popover's card beside what it points at (a popover on regular width), rather than in
    // the place a compact width gives it.
    bool isShownAsPopoverCard() const { return popoverBackground_ != nullptr; }
    // The user's swipe down on a presented sheet: dismissed (animated) unless the screen or one of its children
    // is modal in presentation or the style is not a sheet. Returns whether it dismissed.
    bool simulateInteractiveDismissal();

    // --- Status bar, orientation and restoration
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::default_; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual std::shared_ptr<ViewController> childForStatusBarStyle() const { return nullptr; }
    void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
    int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }
    // All but upside down on a phone, all on a pad.
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const;
    virtual bool shouldAutorotate() const { return true; }
    const std::optional<std::string>& restorationIdentifier() const { return restorationIdentifier_; }
    void setRestorationIdentifier(std::optional<std::string> identifier) {
        restorationIdentifier_ = std::move(identifier);
    }
    // The name of the class that remakes this screen on restoration.
    const std::optional<std::string>& restorationClass() const { return restorationClass_; }
    void setRestorationClass(std::optional<std::string> name) { restorationClass_ = std::move(name); }
    // What the screen saves of itself for state restoration, and takes back; nothing of its own here.
    virtual void encodeRestorableState(StateRestorationCoder& coder) { (void)coder; }
    virtual void decodeRestorableState(const StateRestorationCoder& coder) { (void)coder; }

    // --- Responding
    std::shared_ptr<Responder> sharedResponder() override { return shared_from_this(); }
    // Its view's superview when the view is in a tree, else the presenting screen, else the parent.
    std::shared_ptr<Responder> nextResponder() const override;
    // Only while its view is in a window.
    bool becomeFirstResponder() override;
    bool isInWindow() const override;

    // How long an animated presentation or navigation transition takes on the dispatch clock.
    static constexpr double transitionDuration = 0.35;

protected:
    // The children whose appearance follows this controller's (all children whose views are inside its view by
    // default; containers answer the ones they show).
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;

    // The user closing a system screen: it is dismissed (animated) when presented, then the work runs.
    void dismissThen(std::function<void()> work);

    // Whether this controller's own appearance is in progress or done (what a pushed child must follow).
    bool isAppearingOrAppeared() const;
    bool hasAppeared() const;

private:
    friend class NavigationController;
    friend class SplitViewController;
    friend class TabBarController;
    friend class Window;
    enum class AppearState { disappeared, appearing, appeared, disappearing };

    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    std::shared_ptr<ViewController> presentationContext();
    std::shared_ptr<Window> windowOfView() const;
    bool transitionRunning() const;
    void placePresentedView(View& container);
    // Places this presented screen's view in its container as its style and the window's traits say, with the
    // dimming and the pushed-back presenter a sheet has; again after the window's size or size classes change.
    void placePresentation();
    // Takes away what placing it put around this presented screen, and gives the presenter back its looks.
    void removePresentationChrome();
    // The first shown screen of this tree that can take the first responder takes it, as on appearing.
    bool claimFirstResponder();

    std::shared_ptr<View> view_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::weak_ptr<ViewController> presenting_;
    std::shared_ptr<ViewController> presented_;
    std::shared_ptr<PopoverPresentationController> popover_;
    // While presented as a sheet: the dimming over what it covers, the black behind a pushed-back presenter, and
    // that presenter's view with the corner radius and clipping it had.
    struct PushedBack {
        std::weak_ptr<View> view;
        double cornerRadius = 0;
        bool clips = false;
    };
    std::shared_ptr<View> dimming_;
    std::shared_ptr<View> backdrop_;
    std::optional<PushedBack> pushedBack_;
    // While shown as a popover's card: its shape and arrow under it, which takes the touches beside it.
    std::shared_ptr<View> popoverBackground_;

    AppearState appearState_ = AppearState::disappeared;
    bool appearanceAnimated_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingToParent_ = false;
    bool movingFromParent_ = false;

    std::optional<std::string> title_;
    std::unique_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    bool extendedLayoutIncludesOpaqueBars_ = false;
    bool editing_ = false;
    Size preferredContentSize_;
    EdgeInsets additionalSafeAreaInsets_;
    // The traits last told; none until the first telling, which compares with the current ones.
    std::optional<TraitCollection> toldTraits_;

    ModalPresentationStyle modalPresentationStyle_ = ModalPresentationStyle::automatic;
    ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::coverVertical;
    bool modalInPresentation_ = false;
    bool definesPresentationContext_ = false;
    int statusBarUpdates_ = 0;
    std::optional<std::string> restorationIdentifier_;
    std::optional<std::string> restorationClass_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

} // namespace ui
