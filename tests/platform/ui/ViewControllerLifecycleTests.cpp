/*
 * Checks the order in which view controllers and a navigation delegate are called back during
 * pushes, pops, presentations and dismissals. Screens, delegate and completion blocks write into
 * one shared log, so their order relative to each other can be compared. The table test runs each
 * transition in a fresh fixture and reads the log at three moments: at once, after a main-queue
 * turn and after the transition's duration. The presentation tests reuse the fixture to check the
 * links between controllers, the refusals with their diagnostics, and what a dismissal takes
 * along. Setup always settles and clears the log first, so that only the transition under test is
 * left in it.
 */
#include "support/ViewControllerTestSupport.h"
#include "support/ViewTestSupport.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ui;
using namespace vctest;
using namespace std::chrono_literals;

namespace {

// Writes into the log it shares with the screens, which is what makes the place of delegate calls
// among lifecycle callbacks visible.
class NavigationRecorder : public NavigationControllerDelegate {
public:
    explicit NavigationRecorder(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void navigationControllerWillShow(NavigationController&, const std::shared_ptr<ViewController>& shown,
                                      bool) override {
        // The title is dereferenced unchecked, so a controller shown under this delegate must have
        // one.
        log_->push_back("delegate.willShow(" + *shown->title() + ")");
    }
    void navigationControllerDidShow(NavigationController&, const std::shared_ptr<ViewController>& shown,
                                     bool) override {
        log_->push_back("delegate.didShow(" + *shown->title() + ")");
    }

private:
    std::shared_ptr<Log> log_;
};

// The harness base is constructed before these members, so its log already exists when the screens
// and the delegate are made from it.
struct Transitions : WindowHarness {
    std::shared_ptr<RecordingScreen> a = screen("A");
    std::shared_ptr<RecordingScreen> b = screen("B");
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<NavigationRecorder> delegate = std::make_shared<NavigationRecorder>(log);

    // The navigation recorder names controllers by title, so both get one before any navigation
    // starts.
    Transitions() {
        a->setTitle("A");
        b->setTitle("B");
    }
    void showInNavigation(std::vector<std::shared_ptr<ViewController>> stack) {
        navigation = NavigationController::create();
        navigation->setViewControllers(std::move(stack));
        navigation->setDelegate(delegate);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Lets the callbacks of first showing the stack run to their end, then drops them; without
        // both steps they would mix with those of the transition under test.
        settle();
        log->clear();
    }
    void showAlone() {
        window->setRootViewController(a);
        window->makeKeyAndVisible();
        settle();
        log->clear();
    }
    void complete() { log->push_back("completion"); }
};

// One transition: what is logged at once, after the current main-queue turn, and once the clock has passed the
// transition's duration.
struct TransitionCase {
    const char* name;
    std::function<void(Transitions&)> act;
    Log atOnce;
    Log afterMainTurn;
    Log afterClock;
};

// Each take hands over the entries since the last one and leaves the log empty, so a callback that
// comes early or late fails at the moment it moved to. Draining the main queue does not advance
// the clock, which is why animated cases expect nothing there and finish only on the advance.
void run(Transitions& t, const TransitionCase& c) {
    c.act(t);
    EXPECT_EQ(t.take(), c.atOnce) << c.name << ": at once";
    dispatch::drainMain();
    EXPECT_EQ(t.take(), c.afterMainTurn) << c.name << ": after a main-queue turn";
    t.clock.advance(std::chrono::duration<double>(ViewController::transitionDuration));
    EXPECT_EQ(t.take(), c.afterClock) << c.name << ": after the transition";
}

} // namespace

TEST(ViewControllerLifecycle, PushPopPresentAndDismissCallInThePlatformsOrder) {
    const TransitionCase cases[] = {
        {"push animated",
         [](Transitions& t) {
             t.showInNavigation({t.a});
             // The animated push splits in two: the "will" calls and the view load happen inside
             // the call, the "did" calls when the duration has passed. The delegate speaks last in
             // each half.
             t.navigation->pushViewController(t.b, true);
         },
         {"B.willMove(parent)", "B.viewDidLoad", "A.willDisappear(animated)", "B.willAppear(animated)",
          "delegate.willShow(B)"},
         {},
         {"A.didDisappear", "B.didAppear", "B.didMove(parent)", "delegate.didShow(B)"}},
        {"push",
         [](Transitions& t) {
             t.showInNavigation({t.a});
             // Without animation the whole sequence runs inside the call, with nothing left for
             // the main queue, unlike a presentation without animation.
             t.navigation->pushViewController(t.b, false);
         },
         {"B.willMove(parent)", "B.viewDidLoad", "A.willDisappear", "B.willAppear", "delegate.willShow(B)",
          "A.didDisappear", "B.didAppear", "B.didMove(parent)", "delegate.didShow(B)"},
         {},
         {}},
        {"pop animated",
         [](Transitions& t) {
             // Only the top of the stack is shown, so A's view is not loaded until the pop needs
             // it; that is why "A.viewDidLoad" is in the expected list.
             t.showInNavigation({t.a, t.b});
             t.navigation->popViewController(true);
         },
         {"B.willMove(nil)", "A.viewDidLoad", "B.willDisappear(animated)", "A.willAppear(animated)",
          "delegate.willShow(A)"},
         {},
         {"B.didDisappear", "A.didAppear", "B.didMove(nil)", "delegate.didShow(A)"}},
        {"present full screen animated",
         [](Transitions& t) {
             t.showAlone();
             // Full screen covers the presenter, so A receives disappearance callbacks as well.
             // When it ends, B appears before A has disappeared, the reverse of a push.
             t.b->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
             t.a->present(t.b, true, [&t] { t.complete(); });
         },
         {"B.viewDidLoad", "A.willDisappear(animated)", "B.willAppear(animated)"},
         {},
         {"B.didAppear", "A.didDisappear", "completion"}},
        {"present full screen",
         [](Transitions& t) {
             t.showAlone();
             t.b->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
             // Even without animation the "did" calls and the completion wait for the next
             // main-queue turn.
             t.a->present(t.b, false, [&t] { t.complete(); });
         },
         {"B.viewDidLoad", "A.willDisappear", "B.willAppear"},
         {"B.didAppear", "A.didDisappear", "completion"},
         {}},
        {"present a sheet leaves the presenter on screen",
         [](Transitions& t) {
             t.showAlone();
             // The style is left at its default, a sheet, so A stays visible and gets no
             // callbacks.
             t.a->present(t.b, true, [&t] { t.complete(); });
         },
         {"B.viewDidLoad", "B.willAppear(animated)"},
         {},
         {"B.didAppear", "completion"}},
        {"dismiss full screen animated",
         [](Transitions& t) {
             t.showAlone();
             t.b->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
             t.a->present(t.b, false);
             // The presentation must be over before the dismissal starts, and its entries are
             // cleared so that only the dismissal is compared.
             t.settle();
             t.log->clear();
             t.b->dismiss(true, [&t] { t.complete(); });
         },
         {"B.willDisappear(animated)", "A.willAppear(animated)"},
         {},
         {"A.didAppear", "B.didDisappear", "completion"}},
        {"dismiss from the presenter",
         [](Transitions& t) {
             t.showAlone();
             t.b->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
             t.a->present(t.b, false);
             t.settle();
             t.log->clear();
             // Asking the presenter dismisses what it presents, with the same callbacks for B and
             // A as when B is asked.
             t.a->dismiss(false, [&t] { t.complete(); });
         },
         {"B.willDisappear", "A.willAppear"},
         {"A.didAppear", "B.didDisappear", "completion"},
         {}},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, so no window, stack, log or clock time carries over.
        Transitions t;
        run(t, c);
    }
}

// The fixture alone, for tests that need no table.
struct ViewControllerPresentation : ::testing::Test, Transitions {};

TEST_F(ViewControllerPresentation, LinksBothWaysWhileShownAndUnlinksAfterTheDismissal) {
    showAlone();
    a->present(b, true);
    // The links are in place as soon as present returns; only the isBeingPresented state waits for
    // the transition to end.
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a);
    EXPECT_TRUE(b->isBeingPresented());
    EXPECT_TRUE(b->view()->isDescendantOf(*window));
    settle();
    EXPECT_FALSE(b->isBeingPresented());
    b->dismiss(true);
    EXPECT_TRUE(b->isBeingDismissed());
    settle();
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentingViewController(), nullptr);
    // The view leaves the window's tree together with the links.
    EXPECT_EQ(b->view()->superview(), nullptr);
}

TEST_F(ViewControllerPresentation, IsRefusedWithADiagnosticWhileAnotherIsInProgressOrShown) {
    showAlone();
    auto c = screen("C");
    uitest::CapturedDiagnostics diagnostics;
    bool completed = false;
    a->present(b, true);
    // A already presents B, so this is refused with one diagnostic line.
    a->present(c, true, [&] { completed = true; });
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_NE(diagnostics.lines[0].find("already presenting"), std::string::npos) << diagnostics.lines[0];
    // B presents nothing yet but is itself still being presented, which is refused for a different
    // reason.
    b->present(c, true);
    ASSERT_EQ(diagnostics.lines.size(), 2u);
    EXPECT_NE(diagnostics.lines[1].find("in progress"), std::string::npos) << diagnostics.lines[1];
    settle();
    // A refusal drops the request for good: no completion, no link, and C's view is not even
    // loaded.
    EXPECT_FALSE(completed);
    EXPECT_EQ(c->presentingViewController(), nullptr);
    EXPECT_FALSE(c->isViewLoaded());

    // The same request succeeds once B's presentation has settled, and adds no diagnostic.
    b->present(c, false);
    settle();
    EXPECT_EQ(b->presentedViewController(), c);
    EXPECT_EQ(diagnostics.lines.size(), 2u);
}

TEST_F(ViewControllerPresentation, OutsideAWindowIsRefused) {
    auto loose = screen("Loose");
    uitest::CapturedDiagnostics diagnostics;
    loose->present(b, false);
    settle();
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_NE(diagnostics.lines[0].find("not in the window hierarchy"), std::string::npos);
}

TEST_F(ViewControllerPresentation, FromAChildGoesThroughTheRootOfItsContainment) {
    showInNavigation({a});
    a->present(b, false);
    settle();
    // A is inside the navigation controller, so that one becomes the presenter, yet A can still be
    // asked for the presented controller and told to dismiss it.
    EXPECT_EQ(b->presentingViewController(), navigation);
    EXPECT_EQ(a->presentedViewController(), b) << "a child answers what its context presents";
    a->dismiss(false);
    settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

TEST_F(ViewControllerPresentation, DismissingTheFirstTakesEverythingAboveIt) {
    showAlone();
    auto c = screen("C");
    a->present(b, false);
    settle();
    b->present(c, false);
    settle();
    log->clear();
    // A presents B and B presents C; dismissing from A removes both, the topmost first in each
    // round of callbacks.
    a->dismiss(false);
    settle();
    // Sheets leave what is under them on screen, so both go.
    EXPECT_EQ(take(), (Log{"C.willDisappear", "B.willDisappear", "C.didDisappear", "B.didDisappear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(c->presentingViewController(), nullptr);
    EXPECT_EQ(c->view()->superview(), nullptr);
}

TEST_F(ViewControllerPresentation, ASwipeDownDismissesASheetUnlessItIsModal) {
    showAlone();
    auto sheet = NavigationController::create(b);
    a->present(sheet, false);
    settle();
    // The sheet is the navigation controller, but the setting on the screen inside it is enough to
    // block the swipe.
    b->setModalInPresentation(true);
    EXPECT_FALSE(sheet->simulateInteractiveDismissal()) << "a child that is modal keeps the sheet";
    b->setModalInPresentation(false);
    EXPECT_TRUE(sheet->simulateInteractiveDismissal());
    settle();
    EXPECT_EQ(a->presentedViewController(), nullptr);

    auto full = screen("Full");
    full->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    a->present(full, false);
    settle();
    // Only sheets can be swiped away; a full-screen presentation refuses although nothing marks it
    // modal.
    EXPECT_FALSE(full->simulateInteractiveDismissal());
}
