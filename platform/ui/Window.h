#pragma once

#include "ui/View.h"
#include "ui/ViewController.h"

#include <memory>

namespace ui {

class WindowScene;

// The root of a screen's view tree: shows its root view controller's view over its whole bounds and the screens
// presented over it. Its size, scale, traits and safe-area insets are what tests set; a size change is announced
// to the controllers first, a trait change after. Its size classes follow its size and idiom (the device's when it
// is made) as the platform's do: set when it is made, when its size changes and when its idiom does. Registered
// with the application while it lives.
class Window : public fnd::Subclass<Window, View> {
public:
    static void describe(fnd::ClassBuilder<Window>& builder) { builder.name("Window"); }

    // The main screen's size (or the scene's screen), at the screen's scale.
    static std::shared_ptr<Window> create();
    static std::shared_ptr<Window> create(const Rect& frame);
    static std::shared_ptr<Window> create(const std::shared_ptr<WindowScene>& scene);
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    bool isWindow() const override { return true; }

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    // Swaps the hierarchy: the old root's view (and what it presents) leaves, the new root's view fills the
    // window; on a visible window the two get their disappearance and appearance.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    void makeKeyAndVisible();
    void makeKey();
    bool isKeyWindow() const;
    std::shared_ptr<WindowScene> windowScene() const { return scene_.lock(); }
    void setWindowScene(const std::shared_ptr<WindowScene>& scene);

    double scale() const;
    void setScale(double scale);
    // The screen's insets (notch, home indicator) that the safe area leaves out.
    void setScreenSafeAreaInsets(const EdgeInsets& insets) { setAdditionalSafeAreaInsets(insets); }
    // The traits of everything in the window; the controllers hear of a change. A change of idiom brings the size
    // classes of that idiom; otherwise they are taken as given.
    void setTraitCollection(const TraitCollection& traits);

    struct SizeClasses {
        UserInterfaceSizeClass horizontal;
        UserInterfaceSizeClass vertical;
        bool operator==(const SizeClasses&) const = default;
    };
    // A phone is compact across and regular down when upright, compact down lying (and regular across only when it
    // is as wide as the largest phones); a tablet is regular down and regular across unless the window is narrower
    // than half of a large one.
    static SizeClasses sizeClassesFor(Size size, UserInterfaceIdiom idiom);

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;

    // The status-bar and orientation answers of the screen in charge: the topmost full-screen presentation (else
    // the root), following childForStatusBarStyle for the style.
    StatusBarStyle statusBarStyle() const;
    bool statusBarHidden() const;
    InterfaceOrientationMask supportedInterfaceOrientations() const;
    bool shouldAutorotate() const;

    // The presented screens, bottom first.
    std::vector<std::shared_ptr<ViewController>> presentationChain() const;
    // The application.
    std::shared_ptr<Responder> nextResponder() const override;
    // A shake of the device, begun and ended: told to the first responder, else to the window (which passes it
    // up to the application).
    void sendShake();

private:
    std::shared_ptr<ViewController> screenInCharge() const;
    void announceSize(Size size, TransitionCoordinator& coordinator);
    // Sets the size classes of the window's size and idiom, telling the controllers when they change.
    void updateSizeClasses();

    std::shared_ptr<ViewController> root_;
    std::weak_ptr<WindowScene> scene_;
    bool visible_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

} // namespace ui
