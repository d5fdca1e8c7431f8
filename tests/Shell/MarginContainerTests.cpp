/*
 * Checks a container that keeps its child centred and no wider than a given maximum, with equal
 * margins on both sides. The layout tests put it at the root of a tablet window, let the harness
 * settle and then read frames and margins, also after resizing. The other tests check forwarding:
 * the tab bar item belongs to the child, and around a workflow runner the container passes
 * workflow calls on to it. A final test compares rendered screens with stored references.
 */
#include "Shell/MarginContainerViewController.h"

#include "support/SourceTree.h"
#include "support/WorkflowHarness.h"
#include "ui/Device.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

using brivant::MarginContainerViewController;
using brivant::WorkflowViewController;

// Whether the container is a workflow screen depends on its child type. These checks run at
// compile time: with a workflow runner inside it can be passed wherever a WorkflowViewController
// is wanted, with a plain controller it cannot.
static_assert(
    std::is_base_of_v<WorkflowViewController, MarginContainerViewController<brivant::BVWorkflowViewController>>);
static_assert(!std::is_base_of_v<WorkflowViewController, MarginContainerViewController<ui::ViewController>>);

namespace {

// Only the window size is set; the other options keep their defaults.
testsupport::WorkflowHarness::Options marginWindow(double width, double height) {
    testsupport::WorkflowHarness::Options options;
    options.windowSize = {width, height};
    return options;
}

// A single pick step with three items, so the runner shows one list and has no step before it.
const char* const marginPickWorkflow = R"({"id": "1", "identifier": "w", "steps": [
    {"type": "pick", "identifier": "p", "uuid": "u-p", "items": [
        {"id": "a", "text": "Apples"}, {"id": "b", "text": "Bread"}, {"id": "c", "text": "Cheese"}]}]})";

// A plain screen in a container 600 points at most, at the root of a tablet window of the given size.
struct MarginContainerScene {
    // Declared first, so the tablet idiom is already in force when the harness and controllers are
    // built and is given up only after they are destroyed.
    ui::ScopedDeviceIdiom pad{ui::UserInterfaceIdiom::pad};
    testsupport::WorkflowHarness harness;
    std::shared_ptr<brivant::Theme> theme = brivant::Theme::current();
    std::shared_ptr<ui::ViewController> child = std::make_shared<ui::ViewController>();
    // Uses `child` and `theme`, which therefore have to be declared above it.
    std::shared_ptr<MarginContainerViewController<ui::ViewController>> container =
        std::make_shared<MarginContainerViewController<ui::ViewController>>(child, 600, theme);

    MarginContainerScene(double width, double height, std::optional<std::string> title = std::nullopt)
        : harness(marginWindow(width, height)) {
        // The title is set before the container is shown, so the bar has it from the first layout
        // on.
        container->setTitle(std::move(title));
        harness.showRoot(container);
        harness.settle();
        // Forces any pending layout, so that tests can read final frames as soon as the scene is
        // constructed.
        harness.window->layoutIfNeeded();
    }
};

} // namespace

TEST(MarginContainer, KeepsTheChildAtMostTheMaximumWideAndCentredOverTheFullHeight) {
    struct Case {
        double width;
        double margin;
    };
    // The margin is half of what the window has beyond 600, and 0 when there is nothing left over:
    // (1024 - 600) / 2 = 212, while 600 and 500 both give 0. The middle case is the exact limit.
    for (Case c : {Case{500, 0}, Case{600, 0}, Case{1024, 212}}) {
        MarginContainerScene scene(c.width, 1366);
        const auto& container = scene.container;
        const auto& child = scene.child;
        auto margins = container->view()->directionalLayoutMargins();
        EXPECT_EQ(margins.leading, c.margin) << c.width;
        EXPECT_EQ(margins.trailing, c.margin) << c.width;
        // Following the numbers for 1024: the child starts at 212 and is 1024 - 424 = 600 wide. At
        // 500 it fills the window. The height is the window's in each case.
        EXPECT_EQ(child->view()->frame(), ui::Rect(c.margin, 0, c.width - 2 * c.margin, 1366)) << c.width;
        EXPECT_EQ(child->parent(), container);
        EXPECT_EQ(container->view()->backgroundColor(), scene.theme->marginBackgroundColor());
        // The preferred width stays at the maximum, even in the window that is just 500 wide.
        EXPECT_EQ(container->preferredContentSize().width, 600);
    }
}

TEST(MarginContainer, RecomputesTheMarginsWhenTheWindowIsResized) {
    MarginContainerScene scene(1024, 768);
    auto& harness = scene.harness;
    const auto& child = scene.child;
    EXPECT_EQ(child->view()->frame(), ui::Rect(212, 0, 600, 768));

    // Layout runs again after the frame changes, and the margins must follow: (768 - 600) / 2 =
    // 84.
    harness.window->setFrame(ui::Rect(0, 0, 768, 1024));
    harness.window->layoutIfNeeded();
    EXPECT_EQ(scene.container->view()->directionalLayoutMargins().leading, 84);
    EXPECT_EQ(child->view()->frame(), ui::Rect(84, 0, 600, 1024));

    // At 590 the window is narrower than the maximum, so the margin drops to 0 and does not become
    // -5.
    harness.window->setFrame(ui::Rect(0, 0, 590, 1024));
    harness.window->layoutIfNeeded();
    EXPECT_EQ(child->view()->frame(), ui::Rect(0, 0, 590, 1024));
}

TEST(MarginContainer, AnInvisibleBarShowsTheContainersOwnItemUnderTheChild) {
    MarginContainerScene scene(1024, 768, "Orders");
    const auto& container = scene.container;

    const auto& bar = container->navigationBar();
    EXPECT_EQ(bar->superview(), container->view());
    // The items are compared by address: the bar must show the container's own navigation item,
    // not a copy and not the child's.
    EXPECT_EQ(bar->items(), std::vector<ui::NavigationItem*>{&container->navigationItem()});
    EXPECT_EQ(bar->displayedTitle(), "Orders");
    // The bar starts below the top safe area and spans all 1024 points, not just the 600 of the
    // child.
    EXPECT_EQ(bar->frame(),
              ui::Rect(0, container->view()->safeAreaInsets().top, 1024, ui::NavigationBar::defaultHeight));
    EXPECT_FALSE(bar->backgroundColor()) << "the bar itself is invisible";
    EXPECT_TRUE(bar->backgroundImage());
    EXPECT_TRUE(bar->shadowImage());
    EXPECT_TRUE(bar->isTranslucent());
    // Later subviews are drawn over earlier ones, so the last place puts the child on top.
    EXPECT_EQ(container->view()->subviews().back(), scene.child->view()) << "the child lies above the bar";
}

TEST(MarginContainer, TheTabBarItemIsTheChilds) {
    auto child = std::make_shared<ui::ViewController>();
    child->setTabBarItem(std::make_shared<ui::TabBarItem>("Forms", ui::Image::systemNamed("doc")));
    auto container =
        std::make_shared<MarginContainerViewController<ui::ViewController>>(child, 600, brivant::Theme::current());
    // Goes through the base class pointer, as a tab bar controller would, so the forwarding must
    // work by virtual call.
    std::shared_ptr<ui::ViewController> asScreen = container;
    EXPECT_EQ(asScreen->tabBarItem(), child->tabBarItem());
    EXPECT_EQ(asScreen->tabBarItem()->title(), "Forms");
    auto replacement = std::make_shared<ui::TabBarItem>("Lists", nullptr);
    // Writing is forwarded like reading: the new item lands on the child.
    asScreen->setTabBarItem(replacement);
    EXPECT_EQ(child->tabBarItem(), replacement);
}

TEST(MarginContainer, AroundARunnerItIsAWorkflowScreenAnsweringForIt) {
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    testsupport::WorkflowHarness harness(marginWindow(1024, 768));
    auto runner = harness.makeRunner(harness.build(marginPickWorkflow));
    auto container = std::make_shared<MarginContainerViewController<brivant::BVWorkflowViewController>>(
        runner, 600, brivant::Theme::current());
    EXPECT_EQ(container->childViewController(), runner);
    // Everything below goes through the workflow interface, so it tests the container's answers
    // and not the runner's directly.
    WorkflowViewController& screen = *container;
    EXPECT_EQ(screen.asViewController(), container);
    EXPECT_EQ(screen.workflow(), runner->workflow());

    auto other = std::make_shared<testsupport::RecordingWorkflowDelegate>();
    // The delegate set on the container is stored on the runner; both getters must return the same
    // object.
    screen.setWorkflowDelegate(other);
    EXPECT_EQ(runner->workflowDelegate(), other);
    EXPECT_EQ(screen.workflowDelegate(), other);
    screen.setIsDiscardable(false);
    EXPECT_FALSE(runner->isDiscardable());
    screen.setIsDiscardable(true);
    EXPECT_TRUE(screen.isDiscardable());

    // Shown only after the delegate was replaced, so the first appearance is reported to `other`.
    harness.showRoot(container);
    harness.settle();
    auto step = screen.currentStep();
    ASSERT_TRUE(step);
    EXPECT_EQ(step, runner->currentStep());
    EXPECT_EQ(step->bvStep()->identifier(), "p");
    // The workflow has one step, so nothing comes before it.
    EXPECT_FALSE(screen.hasStepBefore(*step));
    EXPECT_EQ(other->calls, std::vector<std::string>{"willAppear p"}) << "the runner tells the container's delegate";
}

TEST(MarginContainer, AListInsideLooksAsRecorded) {
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    for (auto [style, name] : {std::pair{ui::UserInterfaceStyle::light, "margin-container-list-light"},
                               std::pair{ui::UserInterfaceStyle::dark, "margin-container-list-dark"}}) {
        // A new harness for each style, with the style set before the runner is built, so nothing
        // drawn in light mode carries over to dark.
        testsupport::WorkflowHarness harness(marginWindow(1024, 500));
        harness.setInterfaceStyle(style);
        auto runner = harness.makeRunner(harness.build(marginPickWorkflow));
        auto container = std::make_shared<MarginContainerViewController<brivant::BVWorkflowViewController>>(
            runner, 600, brivant::Theme::current());
        harness.showRoot(container);
        harness.settle();
        // The picture depends on the window size, the 600 point maximum and the texts of the pick
        // workflow, so changing any of them calls for new references.
        harness.expectMatchesReference(testsupport::sourcePath("tests/Shell/reference"), name);
    }
}
