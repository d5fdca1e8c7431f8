/*
 * Drives a window through root changes, resizes, trait changes, presentations and shakes, and
 * checks what its view controllers are told and in which order. The screens write to one shared
 * log, which a test clears once its setup is done and then compares whole, so an extra or
 * misplaced call fails as surely as a lost one. Taking the log also empties it, so each comparison
 * covers only what happened since the last. Two tests need no log of calls: one tabulates size
 * classes, the other collects the traits themselves.
 */
#include "support/ViewControllerTestSupport.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"
#include "ui/WindowScene.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ui;
using namespace vctest;

namespace {

// Records sizes, traits, layout passes and shakes; answers status-bar and orientation questions as set.
class Probe : public RecordingScreen {
public:
    using RecordingScreen::Recorder;
    // Writes one line at once and another on completion. The second reads the width from the
    // window rather than from the argument, which shows whether the new size is really in place by
    // then; the view must still be in a window at that point. The note comes before the base call,
    // so a parent's line stands ahead of those of children told through it.
    void viewWillTransition(Size size, TransitionCoordinator& coordinator) override {
        note("willTransition(" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + ")");
        coordinator.animateAlongsideTransition({}, [this] {
            note("transitionCompleted(" + std::to_string(int(view()->window()->bounds().size.width)) + ")");
        });
        RecordingScreen::viewWillTransition(size, coordinator);
    }
    // Notes the old style whatever trait changed, so a mere change of size class reads "from
    // light" too.
    void traitCollectionDidChange(const TraitCollection& previous) override {
        note(std::string("traitsChanged(from ") +
             (previous.userInterfaceStyle == UserInterfaceStyle::dark ? "dark" : "light") + ")");
    }
    void viewWillLayoutSubviews() override { note("willLayout"); }
    void viewDidLayoutSubviews() override { note("didLayout"); }
    StatusBarStyle preferredStatusBarStyle() const override { return style; }
    // Null while no child is named or once it is gone; the screen's own style then counts.
    std::shared_ptr<ViewController> childForStatusBarStyle() const override { return styleChild.lock(); }
    InterfaceOrientationMask supportedInterfaceOrientations() const override { return orientations; }
    bool canBecomeFirstResponder() const override { return takesMotions; }
    void motionEnded(EventSubtype motion, const Event&) override {
        note(motion == EventSubtype::motionShake ? "shake" : "motion");
    }

    StatusBarStyle style = StatusBarStyle::default_;
    std::weak_ptr<ViewController> styleChild;
    InterfaceOrientationMask orientations = InterfaceOrientationMask::portrait;
    // Off by default, so a probe takes first responder status on appearing only where a test asks
    // for it.
    bool takesMotions = false;
};

} // namespace

using WindowTest = WindowFixture;

// With a sheet up over the old root, the swap has to take down both.
TEST_F(WindowTest, ReplacingTheRootSwapsTheTree) {
    auto a = screen("A");
    auto b = screen("B");
    auto sheet = screen("Sheet");
    window->setRootViewController(a);
    window->makeKeyAndVisible();
    a->present(sheet, false);
    settle();
    log->clear();

    window->setRootViewController(b);
    // Both old screens hear that they will go, the sheet first, before the new view is even
    // loaded; the "did" calls follow in the same order, with the new root last. The log is read
    // without settling, so the whole swap must happen inside the setter.
    EXPECT_EQ(take(), (Log{"Sheet.willDisappear", "A.willDisappear", "B.viewDidLoad", "B.willAppear",
                           "Sheet.didDisappear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>>{b->view()}));
    EXPECT_EQ(b->view()->frame(), window->bounds());
    EXPECT_EQ(a->view()->window(), nullptr);
    // The presentation ends with the swap, so the old root keeps no hold on the sheet.
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->nextResponder(), window);
    EXPECT_EQ(window->nextResponder(), Application::shared());

    window->setRootViewController(b);
    EXPECT_TRUE(take().empty()) << "the same root changes nothing";
}

TEST_F(WindowTest, ARootSetBeforeTheWindowShowsAppearsWithIt) {
    auto a = screen("A");
    window->setRootViewController(a);
    // Setting the root loads its view, but the appearance calls wait until the window shows.
    EXPECT_EQ(take(), (Log{"A.viewDidLoad"}));
    window->makeKeyAndVisible();
    EXPECT_EQ(take(), (Log{"A.willAppear", "A.didAppear"}));
    EXPECT_TRUE(window->isKeyWindow());
    // Showing a window that already shows must not make its root appear a second time.
    window->makeKeyAndVisible();
    EXPECT_TRUE(take().empty());
}

// A probe inside a navigation controller, with a child probe of its own, shows that news passes
// down through containers, parent before child.
TEST_F(WindowTest, SizeChangesReachTheControllersBeforeTheyHappenAndTraitChangesAfter) {
    auto root = std::make_shared<Probe>("Root", log);
    auto child = std::make_shared<Probe>("Child", log);
    auto navigation = NavigationController::create(root);
    window->setRootViewController(navigation);
    root->addChild(child);
    child->setView(View::create(Rect(0, 0, 390, 844))); // any view, not one loadView made
    root->view()->addSubview(child->view());
    child->didMove(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    log->clear();

    // Turning the window leaves the width compact but takes the height from regular to compact,
    // hence the trait lines between the announcement and the completions.
    window->setFrame(Rect(0, 0, 844, 390));
    EXPECT_EQ(take(), (Log{"Root.willTransition(844x390)", "Child.willTransition(844x390)",
                           "Root.traitsChanged(from light)", "Child.traitsChanged(from light)",
                           "Root.transitionCompleted(844)", "Child.transitionCompleted(844)"}))
        << "the size classes change with the size; completions run once the new size is set";
    // Resizing alone ran no layout, as the log above shows; the pass happens here, and the parent
    // finishes its own before the child starts.
    window->layoutIfNeeded();
    EXPECT_EQ(take(), (Log{"Root.willLayout", "Root.didLayout", "Child.willLayout", "Child.didLayout"}));

    // A copy: edits to it reach the screens only through setTraitCollection. It is kept and used
    // again below to go back to light.
    auto traits = window->traitCollection();
    traits.userInterfaceStyle = UserInterfaceStyle::dark;
    window->setTraitCollection(traits);
    EXPECT_EQ(take(), (Log{"Root.traitsChanged(from light)", "Child.traitsChanged(from light)"}));
    EXPECT_EQ(root->traitCollection().userInterfaceStyle, UserInterfaceStyle::dark);

    // Made and loaded outside the window, it takes the window's style as it joins, and hears of it once.
    auto pushed = std::make_shared<Probe>("Pushed", log);
    pushed->loadViewIfNeeded();
    EXPECT_EQ(pushed->traitCollection().userInterfaceStyle, UserInterfaceStyle::light);
    navigation->pushViewController(pushed, false);
    settle();
    EXPECT_EQ(pushed->traitCollection().userInterfaceStyle, UserInterfaceStyle::dark);
    // Counts one entry instead of comparing the log, since the push brings appearance and layout
    // lines with it.
    EXPECT_EQ(std::ranges::count(take(), std::string("Pushed.traitsChanged(from light)")), 1);
    traits.userInterfaceStyle = UserInterfaceStyle::light;
    window->setTraitCollection(traits);
    // Root and Child lie covered under the pushed screen here and must still hear, or they would
    // come back with stale traits.
    EXPECT_EQ(take(), (Log{"Root.traitsChanged(from dark)", "Child.traitsChanged(from dark)",
                           "Pushed.traitsChanged(from dark)"}))
        << "every screen on the stack, shown or not, once";
    window->setScale(2);
    // The window's scale reaches the screens as a trait, just as style does.
    EXPECT_EQ(root->traitCollection().displayScale, 2);
    EXPECT_EQ(window->scale(), 2);
}

// Width decides the horizontal class on both idioms: 844 is still compact on a phone and 926
// regular, while a tablet window of 320 is compact. Height matters on the phone only, where 390
// and 428 are compact; a tablet's 768 stays regular.
TEST(WindowSizeClasses, FollowTheSizeAndIdiom) {
    using enum UserInterfaceSizeClass;
    struct Case {
        const char* name;
        Size size;
        UserInterfaceIdiom idiom;
        Window::SizeClasses expected;
    };
    const Case cases[] = {
        {"phone portrait", {390, 844}, UserInterfaceIdiom::phone, {compact, regular}},
        {"phone landscape", {844, 390}, UserInterfaceIdiom::phone, {compact, compact}},
        {"largest phone landscape", {926, 428}, UserInterfaceIdiom::phone, {regular, compact}},
        {"tablet portrait", {768, 1024}, UserInterfaceIdiom::pad, {regular, regular}},
        {"tablet landscape", {1024, 768}, UserInterfaceIdiom::pad, {regular, regular}},
        {"tablet slide over", {320, 1024}, UserInterfaceIdiom::pad, {compact, regular}},
    };
    for (const auto& c : cases) {
        // Set before the window is made and kept until its traits are read, because the window
        // takes its idiom from the device.
        ScopedDeviceIdiom idiom(c.idiom);
        auto window = Window::create(Rect({0, 0}, c.size));
        const auto traits = window->traitCollection();
        EXPECT_EQ((Window::SizeClasses{traits.horizontalSizeClass, traits.verticalSizeClass}), c.expected) << c.name;
        EXPECT_EQ(traits.userInterfaceIdiom, c.idiom) << c.name;
    }
}

TEST_F(WindowTest, SizeClassesChangeWithTheWindowAndItsIdiomAndScreensHear) {
    std::vector<TraitCollection> heard;
    class Listener : public ViewController {
    public:
        explicit Listener(std::vector<TraitCollection>& heard) : heard_(heard) {}
        // Keeps the new traits and not the previous ones passed in, so the controller must already
        // answer with the new values when it is called.
        void traitCollectionDidChange(const TraitCollection&) override { heard_.push_back(traitCollection()); }

    private:
        std::vector<TraitCollection>& heard_;
    };
    auto root = std::make_shared<Listener>(heard);
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    window->setFrame(Rect(0, 0, 844, 390));
    // Exactly one call, so showing the window brought none. The assertion stops the test before an
    // entry that is not there is read.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].verticalSizeClass, UserInterfaceSizeClass::compact);
    window->setFrame(Rect(0, 0, 844, 390));
    EXPECT_EQ(heard.size(), 1u) << "no change, no word";

    auto traits = window->traitCollection();
    // Only the idiom is edited, with the size still 844 by 390. The window works out both size
    // classes again from it, and the two changes arrive as a single call.
    traits.userInterfaceIdiom = UserInterfaceIdiom::pad;
    window->setTraitCollection(traits);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].horizontalSizeClass, UserInterfaceSizeClass::regular);
    EXPECT_EQ(heard[1].verticalSizeClass, UserInterfaceSizeClass::regular) << "a tablet's height is regular lying too";
    // Setting the bounds must lead to the same update as setting the frame: 320 wide makes even a
    // tablet compact.
    window->setBounds(Rect(0, 0, 320, 1024));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].horizontalSizeClass, UserInterfaceSizeClass::compact);
}

// Follows who answers for the window: the root, a child the root names, then a screen presented
// over it in full.
TEST_F(WindowTest, StatusBarAndOrientationAnswersComeFromTheScreenInCharge) {
    auto root = std::make_shared<Probe>("Root", log);
    auto child = std::make_shared<Probe>("Child", log);
    root->addChild(child);
    root->style = StatusBarStyle::darkContent;
    child->style = StatusBarStyle::lightContent;
    root->orientations = InterfaceOrientationMask::all;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    EXPECT_EQ(window->statusBarStyle(), StatusBarStyle::darkContent);
    // Naming the child hands over the status bar style alone; orientations still come from the
    // root, as the child's own answer would be portrait.
    root->styleChild = child;
    EXPECT_EQ(window->statusBarStyle(), StatusBarStyle::lightContent);
    EXPECT_EQ(window->supportedInterfaceOrientations(), InterfaceOrientationMask::all);

    auto sheet = std::make_shared<Probe>("Sheet", log);
    sheet->orientations = InterfaceOrientationMask::landscape;
    root->present(sheet, false);
    settle();
    EXPECT_EQ(window->supportedInterfaceOrientations(), InterfaceOrientationMask::all) << "a sheet is not in charge";
    root->dismiss(false);
    settle();
    // The same screen is presented again, now covering everything. The style is changed between
    // the two presentations, while it is not on show.
    sheet->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    root->present(sheet, false);
    settle();
    EXPECT_EQ(window->supportedInterfaceOrientations(), InterfaceOrientationMask::landscape);
    // The sheet's own default, which shows that neither the root nor its named child is asked any
    // longer.
    EXPECT_EQ(window->statusBarStyle(), StatusBarStyle::default_);

    auto plain = screen("Plain");
    EXPECT_EQ(plain->supportedInterfaceOrientations(), InterfaceOrientationMask::allButUpsideDown);
    // Changes the idiom under a screen that already exists: the default orientations are worked
    // out at each call, not kept from when the screen was made.
    ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
    EXPECT_EQ(plain->supportedInterfaceOrientations(), InterfaceOrientationMask::all);
}

TEST_F(WindowTest, AShakeReachesTheScreenThatBecameFirstResponderOnAppearing) {
    auto quiet = std::make_shared<Probe>("Quiet", log);
    window->setRootViewController(quiet);
    window->makeKeyAndVisible();
    window->sendShake();
    // Looks for the one line only, because the log still holds the lines from setup.
    EXPECT_TRUE(std::find(log->begin(), log->end(), "Quiet.shake") == log->end());

    auto listening = std::make_shared<Probe>("Listening", log);
    listening->takesMotions = true;
    window->setRootViewController(listening);
    // Holds straight after the root is set, with no call from the test to ask for the status.
    EXPECT_TRUE(listening->isFirstResponder());
    log->clear();
    window->sendShake();
    EXPECT_EQ(take(), (Log{"Listening.shake"}));

    window->setRootViewController(quiet);
    EXPECT_FALSE(listening->isFirstResponder()) << "it gives the status up once it has disappeared";
}

// Tests the handover in both directions: the full-screen presentation takes first responder status
// from the covered screen, and the dismissal has to give it back.
TEST_F(WindowTest, AShakeAfterAFullScreenPresentationOrItsDismissalReachesTheScreenOnTop) {
    // Both screens that listen sit inside a container, as a list or a workflow does.
    auto covered = std::make_shared<Probe>("Covered", log);
    covered->takesMotions = true;
    auto root = NavigationController::create(covered);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Checked first, since being handed the status back later means nothing unless the screen held
    // it to begin with.
    ASSERT_TRUE(covered->isFirstResponder());

    auto presented = std::make_shared<Probe>("Presented", log);
    presented->takesMotions = true;
    auto navigation = NavigationController::create(presented);
    navigation->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    // Presented from the screen inside the container and animated, so the outcome is read only
    // after settling.
    covered->present(navigation, true);
    settle();
    EXPECT_TRUE(presented->isFirstResponder());
    log->clear();
    window->sendShake();
    // One line in all: the shake stops at the presented screen and does not go on to the covered
    // one, which would also accept it.
    EXPECT_EQ(take(), (Log{"Presented.shake"}));

    // Called on the presented container itself, which has to end its own presentation.
    navigation->dismiss(true);
    settle();
    EXPECT_TRUE(covered->isFirstResponder()) << "handed back as it was handed over";
    log->clear();
    window->sendShake();
    EXPECT_EQ(take(), (Log{"Covered.shake"}));
}
