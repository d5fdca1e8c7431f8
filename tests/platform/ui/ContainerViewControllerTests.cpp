/*
 * Puts navigation, tab bar and split view controllers into a window and checks how they adopt
 * children, tell them of appearing and disappearing, and lay them out; the last part drives a
 * navigation bar alone. The recording screens write their lifecycle calls to one log shared
 * through the fixture, and take() hands over the entries and empties it, so the order of calls in
 * a test matters. Where only a later step counts, log->clear() first drops what the set-up logged.
 * Pending transitions are finished with settle() and layout with layoutIfNeeded() where frames,
 * insets or pixels depend on them. Split view tests also set idiom and window width, which decide
 * whether the controller collapses.
 */
#include "support/ViewControllerTestSupport.h"
#include "support/ViewTestSupport.h"
#include "ui/Application.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Device.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/SplitViewController.h"
#include "ui/TabBarController.h"
#include "ui/TextField.h"
#include "ui/TypingSimulation.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>

using namespace ui;
using namespace vctest;

namespace {

// Pushes its first screen when it first appears, as a workflow runner does.
class Runner : public Recorder<NavigationController> {
public:
    Runner(std::shared_ptr<Log> log, std::shared_ptr<ViewController> first)
        : Recorder("Runner", std::move(log)), first_(std::move(first)) {}
    // The base call comes first so that "Runner.willAppear" is logged ahead of the entries the
    // push causes. The check for an empty stack keeps a second appearance from pushing the same
    // screen again.
    void viewWillAppear(bool animated) override {
        Recorder::viewWillAppear(animated);
        if (viewControllers().empty()) {
            pushViewController(first_, false);
        }
    }

private:
    // Held here from construction, because the screen is on no stack until the first appearance
    // pushes it.
    std::shared_ptr<ViewController> first_;
};

// Notes which navigation controller it has when it is about to appear.
class Step : public RecordingScreen {
public:
    using RecordingScreen::Recorder;
    // Asks for the controller during the callback itself. A check after the test has settled could
    // not tell whether the screen already had its parent at this moment or got it later.
    void viewWillAppear(bool animated) override {
        RecordingScreen::viewWillAppear(animated);
        navigationAtWillAppear = navigationController();
    }
    // Weak, because the runner owns its step through first_; a strong reference back would keep
    // both alive for good.
    std::weak_ptr<NavigationController> navigationAtWillAppear;
};

} // namespace

using NavigationControllerTest = WindowFixture;

// The push happens inside the runner's own callback, so the step's adoption and loading are logged
// between the runner's willAppear and didAppear. The step hears didAppear after its container
// does, and it hears each appearance call once, although both the push and the container's
// appearance could have sent it.
TEST_F(NavigationControllerTest, AContainerPushingItsFirstScreenInItsOwnWillAppearBringsThatScreenAlong) {
    auto step = std::make_shared<Step>("Step", log);
    auto runner = std::make_shared<Runner>(log, step);
    window->setRootViewController(runner);
    window->makeKeyAndVisible();
    settle();
    EXPECT_EQ(step->navigationAtWillAppear.lock(), runner);
    EXPECT_EQ(take(), (Log{"Runner.viewDidLoad", "Runner.willAppear", "Step.willMove(parent)", "Step.viewDidLoad",
                           "Step.willAppear", "Step.didMove(parent)", "Runner.didAppear", "Step.didAppear"}));
    EXPECT_TRUE(step->view()->isDescendantOf(*window));
}

TEST_F(NavigationControllerTest, TheBackTapPopsWithTheDisappearanceOfThePoppedScreenOnly) {
    auto a = screen("A");
    auto b = screen("B");
    auto navigation = NavigationController::create(a);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(b, false);
    settle();
    // Drops the entries of adoption and first appearance, so the next comparison starts at the
    // tap.
    log->clear();

    // The "(animated)" entries show that a back tap pops with animation, and settle() lets it run
    // to the end. The move to no parent frames the whole sequence: willMove(nil) comes first and
    // didMove(nil) last, after both appearance changes.
    ASSERT_TRUE(navigation->simulateBackButtonTap());
    settle();
    EXPECT_EQ(take(), (Log{"B.willMove(nil)", "B.willDisappear(animated)", "A.willAppear(animated)", "B.didDisappear",
                           "A.didAppear", "B.didMove(nil)"}));
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a}));
    EXPECT_EQ(b->parent(), nullptr);

    EXPECT_FALSE(navigation->simulateBackButtonTap()) << "the root has no back button";
    navigation->pushViewController(b, false);
    // The flag sits on the item of the screen on top, the one being left, not on that of the
    // screen to go back to.
    b->navigationItem().setHidesBackButton(true);
    log->clear();
    EXPECT_FALSE(navigation->simulateBackButtonTap()) << "a hidden back button cannot be tapped";
    // Settling before the log is read would also bring out a pop that was merely delayed.
    settle();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(navigation->topViewController(), b);
}

// Follows one stack through [a], [a, b, c] and back to [a], and compares the bar and the lifecycle
// entries with the top screen at each stage.
TEST_F(NavigationControllerTest, StackOperationsAndTheBarFollowTheTopScreen) {
    auto a = screen("A");
    auto b = screen("B");
    auto c = screen("C");
    a->setTitle("Home");
    // This overrides the bar's own preference for large titles set below, so the large title seen
    // with a on top must be gone once c is.
    c->navigationItem().setLargeTitleDisplayMode(NavigationItem::LargeTitleDisplayMode::never);
    auto navigation = NavigationController::create(a);
    navigation->navigationBar().setPrefersLargeTitles(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(navigation->navigationBar().displayedTitle(), "Home");
    EXPECT_TRUE(navigation->navigationBar().showsLargeTitle());
    EXPECT_FALSE(navigation->navigationBar().showsBackButton());

    // There is no settle() between the two pushes, so the second one arrives while the first is
    // still animating. Both screens must still end up on the stack, in order.
    navigation->pushViewController(b, true);
    navigation->pushViewController(c, true); // ends the running push first
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{a, b, c}));
    EXPECT_EQ(b->navigationController(), navigation);
    EXPECT_FALSE(navigation->navigationBar().showsLargeTitle());
    // Compared by address: the bar refers to b's own item, not to a copy of it.
    EXPECT_EQ(navigation->navigationBar().backItem(), &b->navigationItem());
    settle();
    window->layoutIfNeeded();
    // The default height applies because c declined the large title; with one, the bar would be
    // taller and the inset would grow with it.
    EXPECT_EQ(c->view()->safeAreaInsets().top, navigation->view()->safeAreaInsets().top + NavigationBar::defaultHeight)
        << "the screen's safe area starts under the bar";

    // Collects diagnostics from here on, so the refused push can be counted as exactly one
    // message. That the stack stayed [a, b, c] shows in the pop below, which returns b and c once
    // each.
    uitest::CapturedDiagnostics diagnostics;
    navigation->pushViewController(b, false);
    EXPECT_EQ(diagnostics.lines.size(), 1u) << "a screen already on the stack is not pushed again";
    log->clear();
    // The popped screens come back in stack order, lowest first, without the root. Only c was
    // visible, so only c disappears, while both b and c lose their parent.
    EXPECT_EQ(navigation->popToRootViewController(false), (std::vector<std::shared_ptr<ViewController>>{b, c}));
    EXPECT_EQ(take(), (Log{"B.willMove(nil)", "C.willMove(nil)", "C.willDisappear", "A.willAppear", "C.didDisappear",
                           "A.didAppear", "B.didMove(nil)", "C.didMove(nil)"}))
        << "screens in between leave without appearing";
    // The root always stays, so with a alone on the stack there is nothing to pop and the result
    // is null.
    EXPECT_EQ(navigation->popViewController(false), nullptr);
}

// Covers the two ways of keeping content clear of an opaque bar: the plain screen gets a smaller
// frame and no top inset, the extending one gets the full frame and an inset as deep as the bar's
// lower edge.
TEST_F(NavigationControllerTest, AnOpaqueBarPlacesTheScreenBelowItUnlessTheScreenExtendsUnderOpaqueBars) {
    auto plain = screen("Plain");
    auto extending = screen("Extending");
    extending->setExtendedLayoutIncludesOpaqueBars(true);
    auto navigation = NavigationController::create(plain);
    navigation->navigationBar().setTranslucent(false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // The lower edge rather than the height, because the bar need not start at the top of the
    // controller's view.
    double barBottom = navigation->navigationBar().frame().maxY();
    EXPECT_EQ(plain->view()->frame().minY(), barBottom);
    EXPECT_EQ(plain->view()->frame().maxY(), navigation->view()->bounds().maxY());
    EXPECT_EQ(plain->view()->safeAreaInsets().top, 0);

    navigation->pushViewController(extending, false);
    settle();
    window->layoutIfNeeded();
    EXPECT_EQ(extending->view()->frame(), navigation->view()->bounds());
    EXPECT_EQ(extending->view()->safeAreaInsets().top, barBottom) << "the safe area still starts below the bar";

    // The bar is hidden before the pop, so the plain screen returns to a layout without a bar. Its
    // frame began at barBottom earlier and must be worked out anew, not kept.
    navigation->setNavigationBarHidden(true);
    navigation->popViewController(false);
    settle();
    window->layoutIfNeeded();
    EXPECT_EQ(plain->view()->frame(), navigation->view()->bounds()) << "no bar shown, nothing to stay below";
}

TEST_F(NavigationControllerTest, TheTopScreensAppearancePaintsTheBarAlsoWhenSetWhileShown) {
    auto screenA = screen("A");
    auto navigation = NavigationController::create(screenA);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
    auto& bar = navigation->navigationBar();
    // Lays out first so that a changed appearance has reached the bar, then draws the bar and
    // reads one pixel near its upper left corner. The colour is returned as ints without alpha,
    // which lets whole triples be compared.
    auto barPixel = [&] {
        window->layoutIfNeeded();
        auto pixel = renderToImage(bar)->bitmap().pixel(2, 2);
        return std::array<int, 3>{pixel.red, pixel.green, pixel.blue};
    };
    // One opaque pixel as red, green, blue and alpha bytes. The image is only 1 x 1, so the bar
    // must stretch or repeat it for the pixel at (2, 2) to show 11, 110, 79.
    const std::uint8_t green[4] = {11, 110, 79, 255};
    NavigationBarAppearance themed;
    themed.configureWithOpaqueBackground();
    themed.setBackgroundImage(Image::create(*Bitmap::fromRGBA(1, 1, green, 4)));
    NavigationBarAppearance coloured;
    // Components run from 0 to 1 here, so full red reads back as 255 in the drawn pixel.
    coloured.setBackgroundColor(Color::rgba(1, 0, 0));

    // Samples the bar before any appearance is set, so the later comparison needs no fixed colour
    // for the bar's own look.
    const auto plain = barPixel();
    screenA->navigationItem().setStandardAppearance(themed);
    EXPECT_EQ(barPixel(), (std::array<int, 3>{11, 110, 79})) << "the appearance's background image fills the bar";
    EXPECT_FALSE(bar.backgroundColor()) << "no colour under the image";
    screenA->navigationItem().setStandardAppearance(coloured);
    EXPECT_EQ(barPixel(), (std::array<int, 3>{255, 0, 0}));
    screenA->navigationItem().setStandardAppearance(std::nullopt);
    EXPECT_EQ(barPixel(), plain) << "the bar's own look comes back";

    // A screen pushed with its appearance already set shows it at once.
    auto screenB = screen("B");
    // The appearance of screenA was taken away above, so the themed pixel below can only come from
    // screenB's item.
    screenB->navigationItem().setStandardAppearance(themed);
    navigation->pushViewController(screenB, false);
    settle();
    EXPECT_EQ(barPixel(), (std::array<int, 3>{11, 110, 79}));
}

// Without a window the parent links are still made, and logged, at once. No view is loaded and no
// appearance is reported, although the push asks for animation.
TEST_F(NavigationControllerTest, AStackBuiltWhileOffScreenLoadsNothing) {
    auto a = screen("A");
    auto b = screen("B");
    auto navigation = NavigationController::create(a);
    navigation->pushViewController(b, true);
    EXPECT_EQ(take(), (Log{"A.willMove(parent)", "A.didMove(parent)", "B.willMove(parent)", "B.didMove(parent)"}));
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_FALSE(b->isViewLoaded());
}

using TabBarControllerTest = WindowFixture;

TEST_F(TabBarControllerTest, OnlyTheSelectedScreenAppearsAndSelectingSwapsThem) {
    auto a = screen("A");
    auto b = screen("B");
    a->setTitle("First");
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // Both screens are adopted together when they are handed over, first the willMove entries and
    // then the didMove ones. Only the selected A loads its view; B's waits until B is selected.
    EXPECT_EQ(take(), (Log{"A.willMove(parent)", "B.willMove(parent)", "A.didMove(parent)", "B.didMove(parent)",
                           "A.viewDidLoad", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(tabs->tabBar().items().size(), 2u);
    EXPECT_EQ(tabs->tabBar().items()[0]->title(), "First");
    EXPECT_EQ(a->tabBarController(), tabs);

    tabs->setSelectedIndex(1);
    // The calls of the two screens interleave: both "will" entries come before both "did" entries,
    // with B's loading in between. No move entries appear, because an unselected tab stays a child
    // of the controller.
    EXPECT_EQ(take(), (Log{"A.willDisappear", "B.viewDidLoad", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_EQ(tabs->tabBar().selectedItem(), b->tabBarItem());
    EXPECT_EQ(a->view()->superview(), nullptr);
    // With two screens, index 5 is out of range; the call is ignored and the selection stays at 1.
    tabs->setSelectedIndex(5);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

namespace {

// A form's field that keeps editing while its screen shows: it answers no when asked to end.
class KeepsEditing : public TextFieldDelegate {
public:
    // Refuses for as long as it is asked, so only a controller that overrules it can take the
    // focus away.
    bool textFieldShouldEndEditing(TextField&) override { return false; }
};

} // namespace

// A refusal to end editing counts while the field is on screen, but must not lock the focus once
// its tab is left. The test first shows the refusal working on the neighbour, then switches tabs
// and types elsewhere.
TEST_F(TabBarControllerTest, AFieldLeftEditingInAnotherTabNeverKeepsTheFocusFromThisOne) {
    auto form = screen("Form");
    auto list = screen("List");
    auto row = TextField::create(Rect(20, 100, 300, 44));
    // Stays in a local variable so that the delegate lives through the test, whatever hold the
    // field itself has on it.
    auto keeps = std::make_shared<KeepsEditing>();
    row->setDelegate(keeps);
    form->view()->addSubview(row);
    auto search = TextField::create(Rect(20, 100, 300, 44));
    list->view()->addSubview(search);
    // Sits on the same screen as row and starts at y 160, below row's end at 144, so the two do
    // not overlap.
    auto neighbour = TextField::create(Rect(20, 160, 300, 44));
    form->view()->addSubview(neighbour);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({form, list});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();

    // These two are asserted because the rest means nothing unless row really has the focus and
    // text.
    ASSERT_TRUE(simulateTap(*row));
    ASSERT_TRUE(typeText(*row, "12"));
    // While its screen shows, its refusal holds.
    EXPECT_FALSE(neighbour->becomeFirstResponder());
    EXPECT_TRUE(row->isEditing());

    // Takes the form's view off the screen while row is still being edited; from here on the
    // delegate's refusal must no longer count.
    tabs->setSelectedIndex(1);
    settle();
    ASSERT_TRUE(simulateTap(*search));
    EXPECT_TRUE(search->isFirstResponder());
    EXPECT_TRUE(typeText(*search, "scab"));
    EXPECT_EQ(search->text(), "scab");
    EXPECT_FALSE(row->isEditing()) << "its editing ended";
    // Ending the editing by force keeps what was typed, and none of the text typed into search has
    // reached row.
    EXPECT_EQ(row->text(), "12");
}

TEST_F(TabBarControllerTest, ItemTitlesStandInEqualPartsInsetFromEachOtherAndTheEdges) {
    std::vector<std::shared_ptr<ViewController>> screens;
    // Short and long titles are mixed, since the long ones are the likelier to run past the edges
    // of an equal part.
    for (const char* title : {"Daily inspections", "Harbour walks", "Photos", "Settings and account"}) {
        auto tab = screen(title);
        tab->setTitle(title);
        screens.push_back(tab);
    }
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers(screens);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    std::vector<Rect> titles;
    for (const auto& view : tabs->tabBar().subviews()) {
        // Other subviews of the bar, and labels without text, are passed over, so only the titles
        // are measured.
        if (auto label = std::dynamic_pointer_cast<Label>(view); label && label->text()) {
            // Converting to no view gives window coordinates, which can be held against parts of
            // the window's width.
            titles.push_back(label->convertTo(label->bounds(), nullptr));
        }
    }
    ASSERT_EQ(titles.size(), 4u);
    // The order of subviews need not be the order on screen; once sorted by left edge, index i is
    // also the number of the part.
    std::ranges::sort(titles, {}, [](const Rect& r) { return r.minX(); });
    // In a window 400 wide, for example, a part is 100, so the second title must lie between 104
    // and 196. Titles next to each other are then at least 8 apart.
    const double part = window->bounds().width() / 4;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(i);
        // An empty title could meet both limits below without showing anything, so its width is
        // checked too.
        EXPECT_GT(titles[i].width(), 0);
        EXPECT_GE(titles[i].minX(), part * double(i) + 4) << "inside its own part, inset";
        EXPECT_LE(titles[i].maxX(), part * double(i + 1) - 4);
    }
}

struct SplitViewControllerTest : WindowFixture {
    // The window of a tablet of that width.
    void tablet(double width) {
        // Works on a copy and changes the idiom only, so the window keeps its other traits.
        auto traits = window->traitCollection();
        traits.userInterfaceIdiom = UserInterfaceIdiom::pad;
        window->setTraitCollection(traits);
        window->setFrame(Rect(0, 0, width, 1024));
    }
};

// Runs the same three screens through both layouts: beside each other, a new detail replaces the
// old one; collapsed, it goes onto the primary's navigation stack.
TEST_F(SplitViewControllerTest, ShowsTheDetailBesideThePrimaryOnAPadAndPushesItOnAPhone) {
    auto primary = NavigationController::create(screen("List"));
    auto first = screen("First");
    auto second = screen("Second");
    {
        // The pad idiom lasts only for this block; the phone half below runs after it has ended.
        ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
        tablet(768);
        auto split = std::make_shared<SplitViewController>();
        split->setViewControllers({primary, first});
        window->setRootViewController(split);
        window->makeKeyAndVisible();
        EXPECT_FALSE(split->isCollapsed());
        EXPECT_EQ(split->displayMode(), SplitViewController::DisplayMode::oneBesideSecondary);
        // The detail starts where the primary column ends, at 320, which leaves it 448 of the 768.
        EXPECT_EQ(first->view()->frame().origin.x, 320);
        log->clear();
        split->showDetailViewController(second);
        EXPECT_EQ(split->viewController(SplitViewController::Column::secondary), second);
        // The old detail loses its parent before its didDisappear arrives, and the new one is
        // adopted before its view is loaded. The primary does not take part.
        EXPECT_EQ(take(), (Log{"First.willDisappear", "First.willMove(nil)", "First.didMove(nil)",
                               "Second.willMove(parent)", "Second.didMove(parent)", "Second.viewDidLoad",
                               "Second.willAppear", "First.didDisappear", "Second.didAppear"}));
        split->setPreferredDisplayMode(SplitViewController::DisplayMode::oneOverSecondary);
        // Compares the number behind the enumerator, so a change to the enum's values is noticed
        // here as well.
        EXPECT_EQ(static_cast<int>(split->displayMode()), 3);
    }
    // The window still carries the pad trait that tablet() gave it, so idiom and size are both
    // changed before the second controller is installed.
    auto traits = window->traitCollection();
    traits.userInterfaceIdiom = UserInterfaceIdiom::phone;
    window->setTraitCollection(traits);
    window->setFrame(Rect(0, 0, 390, 844));
    auto split = std::make_shared<SplitViewController>();
    split->setViewControllers({primary, first});
    window->setRootViewController(split);
    EXPECT_TRUE(split->isCollapsed());
    split->showDetailViewController(second);
    // Pushing works because the primary is itself a navigation controller, so the detail becomes
    // its top screen.
    EXPECT_EQ(primary->topViewController(), second);
}

TEST_F(NavigationControllerTest, TheBarTakesTheHeightOfALargeTitleTurnedOnWhileShown) {
    auto a = screen("A");
    a->setTitle("Home");
    auto navigation = NavigationController::create(a);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
    window->layoutIfNeeded();
    EXPECT_EQ(navigation->navigationBar().frame().height(), NavigationBar::defaultHeight);

    // Nothing but the preference changes, no push and no new item, so the bar has to ask for the
    // new layout itself.
    navigation->navigationBar().setPrefersLargeTitles(true);
    window->layoutIfNeeded();
    EXPECT_EQ(navigation->navigationBar().frame().height(), NavigationBar::largeTitleHeight);
    // The screen's inset must grow together with the bar, or the top of its content would end up
    // behind the large title.
    EXPECT_EQ(a->view()->safeAreaInsets().top,
              navigation->view()->safeAreaInsets().top + NavigationBar::largeTitleHeight);
}

TEST_F(SplitViewControllerTest, ThePrimaryHearsOfItsAppearanceAsTheDisplayModeShowsOrHidesIt) {
    ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
    window->setFrame(Rect(0, 0, 1024, 768));
    auto primary = screen("Primary");
    auto detail = screen("Detail");
    auto split = std::make_shared<SplitViewController>();
    split->setViewControllers({primary, detail});
    window->setRootViewController(split);
    window->makeKeyAndVisible();
    settle();
    log->clear();

    // Hiding the primary takes its view out of the hierarchy and gives the detail the full width,
    // hence x 0.
    split->setPreferredDisplayMode(SplitViewController::DisplayMode::secondaryOnly);
    EXPECT_EQ(take(), (Log{"Primary.willDisappear", "Primary.didDisappear"}));
    EXPECT_EQ(primary->view()->superview(), nullptr);
    EXPECT_EQ(detail->view()->frame().origin.x, 0);

    split->setPreferredDisplayMode(SplitViewController::DisplayMode::oneOverSecondary);
    EXPECT_EQ(take(), (Log{"Primary.willAppear", "Primary.didAppear"}));
    EXPECT_EQ(primary->view()->superview(), split->view());
    EXPECT_EQ(detail->view()->frame().origin.x, 0) << "floating over the secondary";
    // The primary is visible before and after this change, so only the layout differs: the detail
    // gives up the left 320 and nobody hears of an appearance.
    split->setPreferredDisplayMode(SplitViewController::DisplayMode::oneBesideSecondary);
    EXPECT_TRUE(take().empty()) << "shown all along";
    EXPECT_EQ(detail->view()->frame().origin.x, 320);
}

TEST_F(SplitViewControllerTest, TheDisplayModeButtonTogglesThePrimaryThroughTheApplication) {
    ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
    tablet(768);
    // The application object is shared, so its list of sent actions is emptied before and after;
    // otherwise entries of other tests could mix with the two expected here.
    Application::shared()->reset();
    auto split = std::make_shared<SplitViewController>();
    split->setViewControllers({screen("Primary"), screen("Detail")});
    window->setRootViewController(split);
    window->makeKeyAndVisible();
    auto button = split->displayModeButtonItem();
    EXPECT_EQ(button->target(), split);
    EXPECT_EQ(split->displayModeButtonItem(), button) << "one button for the controller's life";

    // Sent by hand with the button's own action and target and no sender. The first toggle goes
    // from beside to secondary only, the second one back.
    EXPECT_TRUE(Application::shared()->sendAction(button->action(), button->target(), nullptr));
    EXPECT_EQ(split->displayMode(), SplitViewController::DisplayMode::secondaryOnly);
    EXPECT_TRUE(Application::shared()->sendAction(button->action(), button->target(), nullptr));
    EXPECT_EQ(split->displayMode(), SplitViewController::DisplayMode::oneBesideSecondary);
    EXPECT_EQ(Application::shared()->sentActions(),
              (std::vector<std::string>{"toggleDisplayMode", "toggleDisplayMode"}));
    Application::shared()->reset();
}

namespace {

// Writes down what the split view controller tells its delegate, in order, so a test can check
// both the number of calls and the state at the time of each.
class SplitEvents : public SplitViewControllerDelegate {
public:
    std::vector<std::string> told;
    void splitViewControllerDidCollapse(SplitViewController& split) override {
        // Reads the compact column's parent during the call, which shows whether it was adopted
        // before the delegate was told. The column is used without a null check, so a compact
        // column must be set.
        told.push_back(std::string("collapsed, compact column ") +
                       (split.viewController(SplitViewController::Column::compact)->parent() ? "adopted" : "apart"));
    }
    void splitViewControllerDidExpand(SplitViewController&) override { told.push_back("expanded"); }
};

} // namespace

// A tablet's window narrowed to a split screen and widened again: compact, the controller shows its compact column
// alone; regular, its columns again. What goes out of sight disappears before the delegate hears of it.
TEST_F(SplitViewControllerTest, TheWindowsWidthClassCollapsesItToTheCompactColumnAndExpandsItAgain) {
    ScopedDeviceIdiom pad(UserInterfaceIdiom::pad);
    tablet(768);
    auto primary = screen("Primary");
    auto detail = screen("Detail");
    auto compact = screen("Compact");
    auto split = std::make_shared<SplitViewController>();
    split->setViewControllers({primary, detail});
    // Set apart from the two columns; viewControllers() below lists only primary and detail, and
    // the compact column has no parent until the controller collapses.
    split->setViewController(compact, SplitViewController::Column::compact);
    auto events = std::make_shared<SplitEvents>();
    split->setDelegate(events);
    window->setRootViewController(split);
    window->makeKeyAndVisible();
    settle();
    EXPECT_FALSE(split->isCollapsed());
    EXPECT_EQ(compact->parent(), nullptr);
    EXPECT_EQ(split->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{primary, detail}));
    log->clear();

    window->setFrame(Rect(0, 0, 375, 1024));
    EXPECT_TRUE(split->isCollapsed());
    EXPECT_EQ(events->told, std::vector<std::string>{"collapsed, compact column adopted"});
    // The columns go one after the other, each finishing its disappearance, before the compact
    // column is adopted, loaded and shown.
    EXPECT_EQ(take(), (Log{"Primary.willDisappear", "Primary.didDisappear", "Detail.willDisappear",
                           "Detail.didDisappear", "Compact.willMove(parent)", "Compact.didMove(parent)",
                           "Compact.viewDidLoad", "Compact.willAppear", "Compact.didAppear"}));
    EXPECT_EQ(compact->view()->frame(), Rect(0, 0, 375, 1024));
    EXPECT_EQ(primary->view()->window(), nullptr);
    EXPECT_EQ(detail->view()->window(), nullptr);
    EXPECT_EQ(split->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{primary, detail}))
        << "the columns stay, out of sight";

    // At 600 the window is still compact and at 768 regular, so the change lies between them. A
    // resize that does not cross it must not call the delegate again, hence the count of one.
    window->setFrame(Rect(0, 0, 600, 1024));
    EXPECT_TRUE(split->isCollapsed()) << "still compact";
    EXPECT_EQ(events->told.size(), 1u);

    window->setFrame(Rect(0, 0, 768, 1024));
    EXPECT_FALSE(split->isCollapsed());
    EXPECT_EQ(events->told.back(), "expanded");
    // Expanding undoes the adoption: the compact column loses its parent and leaves the window,
    // while the primary returns to it.
    EXPECT_EQ(compact->parent(), nullptr);
    EXPECT_EQ(compact->view()->window(), nullptr);
    EXPECT_EQ(detail->view()->frame().origin.x, 320);
    EXPECT_EQ(primary->view()->window(), window);
}

using StandaloneNavigationBarTest = WindowFixture;

// Uses the bar without a navigation controller: the test pushes the items itself and then changes
// them while they are shown.
TEST_F(StandaloneNavigationBarTest, ShowsThePushedItemsTitleButtonsAndBackButton) {
    auto bar = std::make_shared<NavigationBar>();
    bar->setFrame(Rect(0, 0, 390, NavigationBar::defaultHeight));
    window->addSubview(bar);
    NavigationItem first("Inbox");
    NavigationItem second("Message");
    auto reply = BarButtonItem::withTitle("Reply");
    second.setRightBarButtonItem(reply);

    bar->pushItem(first, false);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->topItem(), &first);
    EXPECT_EQ(bar->titleLabel()->text(), "Inbox");
    EXPECT_TRUE(bar->backButton()->isHidden());

    bar->pushItem(second, true);
    window->layoutIfNeeded();
    // Compared as pointers: the bar refers to these very items, which is how later changes to
    // second can show up in it.
    EXPECT_EQ(bar->items(), (std::vector<NavigationItem*>{&first, &second}));
    EXPECT_EQ(bar->titleLabel()->text(), "Message");
    // The back button takes its title from the item below the top one.
    EXPECT_EQ(bar->displayedBackTitle(), "Inbox");
    EXPECT_FALSE(bar->backButton()->isHidden());
    auto replyView = bar->viewForItem(reply);
    ASSERT_TRUE(replyView);
    EXPECT_EQ(replyView->superview(), bar);
    auto close = BarButtonItem::withTitle("Close");
    // From here on the item changes after it was pushed; the test only asks for pending layout and
    // does not touch the bar.
    second.setLeftBarButtonItem(close);
    second.setTitle("Draft");
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->viewForItem(close)) << "the item's change lays the bar out again";
    EXPECT_EQ(bar->titleLabel()->text(), "Draft");
    EXPECT_TRUE(bar->backButton()->isHidden()) << "the left item took its place";

    // Clear images in place of the background and the hairline leave nothing of the bar but its contents.
    auto drawn = renderToImage(*bar);
    // The last row of the image, where the hairline is drawn.
    int bottom = drawn->bitmap().height() - 1;
    // Both points must be covered at first, otherwise the zeros read later would prove nothing
    // about the clear images.
    EXPECT_GT(drawn->bitmap().pixel(2, 2).alpha, 0);
    EXPECT_GT(drawn->bitmap().pixel(2, bottom).alpha, 0);
    const std::uint8_t clearPixel[4] = {0, 0, 0, 0};
    auto clear = Image::create(*Bitmap::fromRGBA(1, 1, clearPixel, 4));
    bar->setBackgroundImage(clear);
    bar->setShadowImage(clear);
    // A colour left beneath the clear image would show through it.
    EXPECT_FALSE(bar->backgroundColor());
    drawn = renderToImage(*bar);
    EXPECT_EQ(drawn->bitmap().pixel(2, 2).alpha, 0);
    EXPECT_EQ(drawn->bitmap().pixel(2, bottom).alpha, 0);
    // Takes the bar out of the window while the two items, which are locals of this test, still
    // exist.
    bar->removeFromSuperview();
}

// The flag follows the latest call whichever side it concerns. Setting an empty list on the right,
// where nothing was set, still turns it to false, and removing the left item turns it back to
// true.
TEST(NavigationItem, RemembersWhetherItsLastItemChangeWasAnimated) {
    NavigationItem item;
    item.setLeftBarButtonItem(BarButtonItem::withTitle("Edit"), true);
    EXPECT_TRUE(item.lastItemChangeAnimated());
    item.setRightBarButtonItems({}, false);
    EXPECT_FALSE(item.lastItemChangeAnimated());
    item.setLeftBarButtonItem(nullptr, true);
    EXPECT_TRUE(item.lastItemChangeAnimated());
    EXPECT_FALSE(item.leftBarButtonItem());
}

TEST_F(StandaloneNavigationBarTest, AnItemsTitleTakesTheColourAndFontOfItsState) {
    auto bar = std::make_shared<NavigationBar>();
    bar->setFrame(Rect(0, 0, 390, NavigationBar::defaultHeight));
    window->addSubview(bar);
    NavigationItem item("Notes");
    auto share = BarButtonItem::withTitle("Share");
    TextAttributes normal;
    normal.foregroundColor = Color();
    normal.font = Font::systemFont(12);
    share->setTitleTextAttributes(normal, ControlState::normal);
    // Only a colour is given here, so the highlighted state has to take its font from the normal
    // attributes.
    TextAttributes pressed;
    pressed.foregroundColor = Color::rgba(1, 0, 0);
    share->setTitleTextAttributes(pressed, ControlState::highlighted);
    // Falling back works at two levels: a state without attributes gets the normal ones whole, and
    // a state with some gets only the missing ones, as the next line shows for the font.
    EXPECT_EQ(share->titleTextAttributes(ControlState::disabled), normal) << "unset states take the normal one";
    EXPECT_EQ(share->titleTextAttributes(ControlState::highlighted).font, normal.font);
    item.setLeftBarButtonItem(share);
    bar->pushItem(item, false);
    window->layoutIfNeeded();

    // The attributes are checked on the view the bar made for the item; the cast gives null if
    // that view is not a button, so it is asserted before use.
    auto button = std::dynamic_pointer_cast<Button>(bar->viewForItem(share));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleColor(ControlState::normal), Color());
    EXPECT_EQ(button->titleColor(ControlState::highlighted), Color::rgba(1, 0, 0));
    EXPECT_EQ(button->titleLabel()->font(), Font::systemFont(12));
    bar->removeFromSuperview();
}
