/*
 * Drives the screen that runs the main workflow and presents other workflows over it. Those start
 * in three ways: from a button on the step screen, through the presentation delegate by id or
 * name, or as an initial workflow given at creation. A "links" test step supplies the ids behind
 * the button, while the owner holds the app's workflows and logs what was built and finished. Each
 * test calls show() first, then lets the harness settle, because presenting happens in a later
 * main-queue turn. A mark placed in the primary workflow's session shows which session a presented
 * workflow uses.
 */
#include "Shell/PrimaryWorkflowStyleViewController.h"

#include "Session/DictionaryResult.h"
#include "Workflow/HasSecondaryWorkflows.h"
#include "support/WorkflowHarness.h"
#include "ui/Device.h"
#include "ui/Layer.h"
#include "ui/PopoverPresentationController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using brivant::PrimaryWorkflowStyleViewController;
using brivant::WorkflowFinishReason;
using brivant::WorkflowPresentation;

namespace {

// ---- a step whose screen offers secondary workflows and opens workflows through a presentation delegate

class PrimaryLinksStep;

// A note screen that also offers secondary workflows and accepts a presentation delegate. The
// controller under test deals with it through these two interfaces and knows nothing of the class
// itself.
class PrimaryLinksScreen : public testsupport::NoteScreen,
                           public brivant::HasSecondaryWorkflows,
                           public brivant::WorkflowPresentationDelegator {
public:
    explicit PrimaryLinksScreen(std::shared_ptr<PrimaryLinksStep> step);

    std::vector<std::string> secondaryWorkflowIDs() const override;
    // Returns null once the delegate is gone, as the reference to it is weak.
    std::shared_ptr<brivant::WorkflowPresentationDelegate> workflowPresentationDelegate() const override {
        return presentationDelegate_.lock();
    }
    void
    setWorkflowPresentationDelegate(const std::shared_ptr<brivant::WorkflowPresentationDelegate>& delegate) override {
        presentationDelegate_ = delegate;
    }

private:
    // Weak, because the delegate is the controller that shows this screen; a strong reference back
    // would form a cycle and keep both alive.
    std::weak_ptr<brivant::WorkflowPresentationDelegate> presentationDelegate_;
};

// "links": a note with "workflows", a list of workflow ids.
class PrimaryLinksStep : public testsupport::NoteStep {
public:
    using NoteStep::NoteStep;

    // The ids are copied in the order of the definition, duplicates included, so a test controls
    // exactly what the screen offers. Without a "workflows" key the list stays empty.
    static std::expected<std::shared_ptr<brivant::Step>, fnd::Error>
    build(const brivant::StepInfo& info, const std::shared_ptr<brivant::StepServices>&) {
        auto step = std::make_shared<PrimaryLinksStep>(info.data.identifier, std::nullopt,
                                                       fnd::jsonString(info.data.content, "text"), std::nullopt,
                                                       info.context.theme);
        if (info.data.content.contains("workflows")) {
            for (const auto& id : info.data.content["workflows"]) {
                // An entry that is not a string becomes an empty id instead of being dropped, so
                // the number of ids stays that of the definition.
                step->ids.push_back(fnd::jsonString(id).value_or(""));
            }
        }
        return step;
    }

    // shared_from_this() yields a pointer to a base type, hence the cast back to the step class
    // that the screen's constructor asks for.
    std::shared_ptr<brivant::StepViewController> instantiateViewController() override {
        return std::make_shared<PrimaryLinksScreen>(std::dynamic_pointer_cast<PrimaryLinksStep>(shared_from_this()));
    }

    std::vector<std::string> ids;
};

// Defined here because converting the pointer to its base type needs the complete
// PrimaryLinksStep, which is only declared in advance where the screen class stands.
PrimaryLinksScreen::PrimaryLinksScreen(std::shared_ptr<PrimaryLinksStep> step) : NoteScreen(std::move(step)) {}

std::vector<std::string> PrimaryLinksScreen::secondaryWorkflowIDs() const {
    // The result of the cast is used unchecked. This rests on the constructor, which accepts no
    // step but a PrimaryLinksStep.
    return std::dynamic_pointer_cast<PrimaryLinksStep>(bvStep())->ids;
}

class PrimaryLinksPlugin : public brivant::Plugin {
public:
    // Ties the type name "links" in a JSON definition to PrimaryLinksStep::build.
    std::vector<std::shared_ptr<const brivant::StepType>> allStepsTypes() const override {
        return {std::make_shared<testsupport::TestStepType>("links", brivant::BuildableStep::of<PrimaryLinksStep>())};
    }
};

// Adds the links plugin next to the general test plugin, so one definition can mix "links" and
// "note" steps.
testsupport::WorkflowHarness::Options primaryHarnessOptions() {
    testsupport::WorkflowHarness::Options options;
    options.stepFactories = {
        std::make_shared<brivant::BVStepFactory>(std::vector<std::shared_ptr<const brivant::Plugin>>{
            std::make_shared<testsupport::TestPlugin>(), std::make_shared<PrimaryLinksPlugin>()})};
    return options;
}

// The app's workflows, in definition order.
const std::vector<const char*> primaryAppWorkflows{
    R"({"id": "10", "identifier": "photos", "name": "Photos", "sfSymbolName": "photo",
        "steps": [{"type": "note", "identifier": "p", "uuid": "u-p", "text": "Photos"}]})",
    R"({"id": "20", "identifier": "orders", "name": "Orders", "sfSymbolName": "checkmark",
        "steps": [{"type": "note", "identifier": "o", "uuid": "u-o", "text": "Orders"}]})",
    R"({"id": "30", "identifier": "untitled",
        "steps": [{"type": "note", "identifier": "t", "uuid": "u-t", "text": "Untitled"}]})",
    R"({"id": "40", "identifier": "help", "name": "Help",
        "steps": [{"type": "note", "identifier": "h", "uuid": "u-h", "text": "Help"}]})",
    R"({"id": "50", "identifier": "broken", "name": "Broken",
        "steps": [{"type": "note", "identifier": "b", "uuid": "u-b1", "text": "One"},
                  {"type": "note", "identifier": "b", "uuid": "u-b2", "text": "Two"}]})",
    R"({"id": "60", "identifier": "tides", "name": "Tides", "sfSymbolName": "no.such.symbol",
        "steps": [{"type": "note", "identifier": "d", "uuid": "u-d", "text": "Tides"}]})",
};

// Compares the pixels with no tolerance. A missing image on either side counts as different, so a
// symbol name unknown to the system cannot match by both images being null.
bool primarySameImage(const std::shared_ptr<ui::Image>& image, const std::string& symbol) {
    auto expected = ui::Image::systemNamed(symbol);
    if (!image || !expected) {
        return false;
    }
    auto comparison = testsupport::compareImages(image->bitmap(), expected->bitmap(), {.tolerance = 0});
    return comparison.sameSize && comparison.differing == 0;
}

// Kept apart from ::testing::Test so that the plain and the parameterised test classes can share
// it; each adds its own gtest base.
struct PrimaryWorkflowStyleFixture {
    testsupport::WorkflowHarness harness{primaryHarnessOptions()};
    std::shared_ptr<testsupport::WorkflowScreenOwner> owner = std::make_shared<testsupport::WorkflowScreenOwner>();
    std::shared_ptr<PrimaryWorkflowStyleViewController> primary;

    PrimaryWorkflowStyleFixture() {
        // The order of this list is the app order that the action sheet is expected to follow.
        for (const char* definition : primaryAppWorkflows) {
            owner->allWorkflows.push_back(harness.factory(definition));
        }
    }

    // The session of the app as a whole, as opposed to the one the primary workflow holds for
    // itself.
    std::shared_ptr<brivant::Session> appSession() const { return harness.options().session; }

    // Looks the workflow up by id among the owner's workflows and pairs it with the app session;
    // the other fields keep their defaults.
    WorkflowPresentation presentationOf(const std::string& id) const {
        WorkflowPresentation presentation;
        presentation.workflow = brivant::firstWorkflowWithId(owner->allWorkflows, id);
        presentation.session = appSession();
        return presentation;
    }

    // The coordinator's primary root: a links step offering the ids, then a note. Nothing has run yet.
    void show(const std::vector<std::string>& ids, std::optional<WorkflowPresentation> initial = std::nullopt) {
        auto workflows = fnd::Json::array();
        for (const auto& id : ids) {
            workflows.push_back(id);
        }
        auto definition = fnd::Json::parse(R"({"id": "1", "identifier": "main", "name": "Main", "steps": [
            {"type": "links", "identifier": "home", "uuid": "u-home", "text": "Home"},
            {"type": "note", "identifier": "end", "uuid": "u-end", "text": "End"}]})");
        // Writes the ids into the first step, "home", before the definition is turned into text
        // for the factory.
        definition["steps"][0]["workflows"] = workflows;
        WorkflowPresentation root;
        root.workflow = harness.factory(definition.dump());
        root.session = appSession();
        // The root has nothing beneath it to return to, unlike the presented workflows, which are
        // expected to have this flag set.
        root.shouldDismiss = false;
        primary = owner->make(root, appSession(), std::move(initial));
        // A failed ASSERT leaves show() but not the calling test, which goes on with `primary`
        // null.
        ASSERT_TRUE(primary);
        primary->setIsDiscardable(false);
        // Does not settle, so that a test can look at the state before the first main-queue turn.
        // Callers settle themselves.
        harness.show(primary);
    }

    std::shared_ptr<PrimaryLinksScreen> home() const { return harness.top<PrimaryLinksScreen>(); }

    std::shared_ptr<PrimaryWorkflowStyleViewController> presented() const {
        // Null when nothing is presented, but also when the presented controller is of another
        // class, such as an alert. Tests that must rule out both ask presentedViewController()
        // directly.
        return std::dynamic_pointer_cast<PrimaryWorkflowStyleViewController>(primary->presentedViewController());
    }

    // A value only the primary workflow's own session holds.
    void markPrimarySession() const {
        // Found again under "primary.mark": the provider's name, then its key. Call it after
        // show() and before presenting, so that the presented workflow can be asked for it.
        primary->workflow()->session()->appendProvider(
            std::make_shared<brivant::DictionaryResult>("primary", fnd::Any::Map{{"mark", std::string("main")}}));
    }
    static bool onPrimarySession(const PrimaryWorkflowStyleViewController& screen) {
        // A session without the mark gives no value, which does not equal "main", so the answer is
        // false.
        return screen.workflow()->session()->fetchValue("primary.mark").as<std::string>() == "main";
    }

    bool pressMore() {
        // A missing button and a press that is not taken both give false. The harness settles in
        // either case, so a sheet or screen opened by the press is up on return.
        auto item = home()->utilityButtonItem();
        bool pressed = item && item->press();
        harness.settle();
        return pressed;
    }
};

struct PrimaryWorkflowStyle : ::testing::Test, PrimaryWorkflowStyleFixture {};

// ---- the secondary-workflows button

struct PrimaryButtonCase {
    const char* name;
    std::vector<std::string> ids;
    // The system symbol whose image the button must show.
    const char* symbol;
    // The workflow a press opens directly; none: nothing.
    std::optional<std::string> opens;
};

// gtest finds this function by argument-dependent lookup and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const PrimaryButtonCase& buttonCase, std::ostream* out) {
    *out << buttonCase.name;
}

struct PrimaryWorkflowStyleButton : ::testing::TestWithParam<PrimaryButtonCase>, PrimaryWorkflowStyleFixture {};

TEST_P(PrimaryWorkflowStyleButton, ShowsTheSymbolAndOpensTheOneMatchDirectly) {
    const auto& param = GetParam();
    show(param.ids);
    harness.settle();
    // Has to come before the press, since the presented workflow is checked for the mark.
    markPrimarySession();
    auto item = home()->utilityButtonItem();
    ASSERT_TRUE(item);
    EXPECT_TRUE(primarySameImage(item->image(), param.symbol));
    EXPECT_EQ(item->style(), ui::BarButtonItem::Style::plain);
    EXPECT_EQ(item->action().name, "moreWithSender:");
    // The button sits on the step screen, but its target is the controller around it.
    EXPECT_EQ(item->target(), primary);

    EXPECT_TRUE(pressMore());
    EXPECT_FALSE(harness.alert()) << "no sheet";
    auto screen = presented();
    // With no match the button is still there and takes the press, yet neither a sheet nor a
    // screen appears.
    if (!param.opens) {
        EXPECT_FALSE(screen);
        EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1"})) << "only the primary workflow was built";
        return;
    }
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->workflow()->id(), *param.opens);
    EXPECT_TRUE(onPrimarySession(*screen));
    // The app session must not have the mark; otherwise finding it on the presented screen would
    // not show which session was passed on.
    EXPECT_FALSE(appSession()->fetchValue("primary.mark").as<std::string>()) << "not the app session";
    EXPECT_TRUE(screen->isDiscardable());
    EXPECT_TRUE(screen->shouldDismiss());
    // Full screen applies here, where no tablet idiom is set; the pad test expects a form sheet.
    EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::fullScreen);
    EXPECT_TRUE(screen->isModalInPresentation());
}

// A workflow's own symbol is used when a single id is offered and its symbol exists; otherwise the
// button falls back to "ellipsis.circle". In the last case {"99", "10"} matches just Photos, so
// the press opens it directly, but with two ids offered the button keeps the general symbol.
INSTANTIATE_TEST_SUITE_P(Cases, PrimaryWorkflowStyleButton,
                         ::testing::Values(PrimaryButtonCase{"WithSymbol", {"10"}, "photo", "10"},
                                           PrimaryButtonCase{"WithoutSymbol", {"40"}, "ellipsis.circle", "40"},
                                           PrimaryButtonCase{"WithAnUnknownSymbol", {"60"}, "ellipsis.circle", "60"},
                                           PrimaryButtonCase{
                                               "MatchingNothing", {"99"}, "ellipsis.circle", std::nullopt},
                                           PrimaryButtonCase{"TwoIdsOneMatch", {"99", "10"}, "ellipsis.circle", "10"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrimaryWorkflowStyle, AStepWithoutSecondaryWorkflowsGetsNoButton) {
    // The first screen does implement the interface but returns an empty list; the "end" step
    // reached below is a plain note without the interface. Both must go without a button.
    show({});
    harness.settle();
    EXPECT_FALSE(home()->utilityButtonItem());
    EXPECT_TRUE(harness.tapContinue());
    EXPECT_EQ(harness.topIdentifier(), "end");
    EXPECT_FALSE(harness.top()->utilityButtonItem()) << "a plain note offers nothing";
}

TEST_F(PrimaryWorkflowStyle, SeveralMatchesAreOfferedInAppOrderEndingWithCancel) {
    // The ids are out of order, and "40" appears twice. Sorted by the app's list they match 10, 30
    // and 40; 30 has no name and is left out, which leaves Photos, Help and the closing Cancel.
    show({"40", "30", "10", "40"});
    harness.settle();
    markPrimarySession();
    EXPECT_TRUE(primarySameImage(home()->utilityButtonItem()->image(), "ellipsis.circle"));

    EXPECT_TRUE(pressMore());
    auto sheet = harness.alert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::actionSheet);
    EXPECT_FALSE(sheet->title());
    EXPECT_FALSE(sheet->message());
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) {
        titles.push_back(action->title().value_or("<none>"));
    }
    // The untitled workflow has no entry.
    ASSERT_EQ(titles, (std::vector<std::string>{"Photos", "Help", "Cancel"}));
    EXPECT_TRUE(primarySameImage(sheet->actions()[0]->image(), "photo"));
    // Help defines no symbol, so its entry has no image; the general symbol is used for the
    // button, not for entries.
    EXPECT_FALSE(sheet->actions()[1]->image());
    EXPECT_EQ(sheet->actions()[2]->style(), ui::AlertAction::Style::cancel);

    EXPECT_TRUE(harness.answerAlert("Help"));
    auto screen = presented();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->workflow()->id(), "40");
    EXPECT_TRUE(onPrimarySession(*screen));

    // Help has a single step, so one tap on continue finishes it and takes its screen away. The
    // button must work again afterwards.
    EXPECT_TRUE(harness.tapContinue(screen));
    EXPECT_FALSE(presented());
    EXPECT_TRUE(pressMore());
    EXPECT_TRUE(harness.answerAlert("Cancel"));
    EXPECT_FALSE(presented());
    EXPECT_FALSE(harness.alert());
}

TEST_F(PrimaryWorkflowStyle, OnAPadTheSheetPointsAtTheTappedButton) {
    // Set before show(), so the controllers are created and presented under the tablet idiom.
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    show({"10", "20"});
    harness.settle();
    EXPECT_TRUE(pressMore());
    auto sheet = harness.alert();
    ASSERT_TRUE(sheet);
    auto popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    // On a tablet an action sheet appears as a popover and needs an anchor; UIKit raises an
    // exception when it has none.
    EXPECT_EQ(popover->barButtonItem(), home()->utilityButtonItem());
    EXPECT_TRUE(harness.answerAlert("Orders"));
    ASSERT_TRUE(presented());
    EXPECT_EQ(presented()->modalPresentationStyle(), ui::ModalPresentationStyle::formSheet);
}

TEST_F(PrimaryWorkflowStyle, AnUntitledMatchCountsTowardsTheSheetWithoutAnEntry) {
    // Two workflows match, so a sheet opens even though one of them has no title to list. The
    // choice between sheet and direct opening is made on the matches, not on the entries: here one
    // entry plus Cancel.
    show({"30", "10"});
    harness.settle();
    EXPECT_TRUE(pressMore());
    auto sheet = harness.alert();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->actions().size(), 2u);
    EXPECT_EQ(sheet->actions()[0]->title(), "Photos");
    EXPECT_EQ(sheet->actions()[1]->title(), "Cancel");
}

// ---- presenting by id and by name

struct PrimaryWorkflowStyleLookup : ::testing::TestWithParam<bool>, PrimaryWorkflowStyleFixture {
    bool byId() const { return GetParam(); }
    // Takes both keys and uses the one the parameter selects. It settles before returning, so the
    // caller can look for the screen or alert straight away.
    void presentNamed(const std::string& id, const std::string& name, bool isDiscardable,
                      brivant::WorkflowPresentationDelegate::DismissCallback willDismiss,
                      brivant::WorkflowPresentationDelegate::DismissCallback didDismiss) {
        auto delegate = home()->workflowPresentationDelegate();
        ASSERT_TRUE(delegate);
        if (byId()) {
            delegate->presentWorkflowWithId(id, isDiscardable, true, std::move(willDismiss), std::move(didDismiss));
        } else {
            delegate->presentWorkflowWithName(name, isDiscardable, true, std::move(willDismiss), std::move(didDismiss));
        }
        harness.settle();
    }
};

TEST_P(PrimaryWorkflowStyleLookup, AFoundWorkflowIsPresentedAndHearsBothCallbacks) {
    show({});
    harness.settle();
    markPrimarySession();
    EXPECT_EQ(home()->workflowPresentationDelegate(), primary) << "the screen presents for its step screens";

    std::vector<std::string> calls;
    auto note = [&](const std::string& name) {
        // `name` is captured by value because the callback runs after this call has returned, when
        // the argument may be gone. `calls` outlives the callbacks and is captured by reference.
        return [&, name](const WorkflowFinishReason& reason) {
            EXPECT_EQ(reason, WorkflowFinishReason::completed());
            // Notes whether the workflow was still on screen, which shows on which side of the
            // dismissal each callback runs.
            calls.push_back(name + (presented() ? " while shown" : " after"));
        };
    };
    // Passes false for the discardable flag, the opposite of what the button gives, so the check
    // below shows that the caller's value is used.
    presentNamed("20", "Orders", false, note("will"), note("did"));
    auto screen = presented();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->workflow()->id(), "20");
    EXPECT_FALSE(screen->isDiscardable()) << "the caller's flag";
    EXPECT_TRUE(onPrimarySession(*screen));

    EXPECT_TRUE(harness.tapContinue(screen));
    EXPECT_FALSE(presented());
    EXPECT_EQ(calls, (std::vector<std::string>{"will while shown", "did after"}));
}

TEST_P(PrimaryWorkflowStyleLookup, AMissingWorkflowShowsTheNotFoundAlertAndPresentsNothing) {
    show({});
    harness.settle();
    int callbacks = 0;
    auto count = [&](const WorkflowFinishReason&) { ++callbacks; };
    // One counter serves both callbacks. Nothing was presented, so nothing can be dismissed and it
    // must stay 0.
    presentNamed("99", "Nowhere", true, count, count);
    auto alert = harness.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->preferredStyle(), ui::AlertController::Style::alert);
    // The message names the key that was asked for, so the expected text changes with the
    // parameter.
    auto asked = byId() ? std::string("99") : std::string("Nowhere");
    EXPECT_EQ(alert->message(), brivant::WorkflowPresentationError::workflowNotFound(asked).errorDescription());
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1"})) << "only the primary workflow was built";
    // Answers with whatever title the first action has, so the test does not depend on its
    // wording.
    EXPECT_TRUE(harness.answerAlert(alert->actions().front()->title().value_or("")));
    EXPECT_FALSE(primary->presentedViewController());
    EXPECT_EQ(callbacks, 0);
}

// Bool() supplies false and true, which run as ByName and ById.
INSTANTIATE_TEST_SUITE_P(Keys, PrimaryWorkflowStyleLookup, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ById" : "ByName"); });

// ---- the initial workflow

TEST_F(PrimaryWorkflowStyle, TheInitialWorkflowHidesTheFirstStepScreenUntilDismissed) {
    std::vector<std::string> calls;
    auto initial = presentationOf("20");
    // Reads the alpha at the moment of the callback: the step screen must still be hidden then and
    // come back afterwards.
    initial.didDismiss = [&](const WorkflowFinishReason&) {
        calls.push_back("didDismiss at alpha " + std::to_string(home()->view()->alpha()));
    };
    show({}, initial);
    ASSERT_TRUE(home());
    // Before the harness settles, the step screen is already hidden while nothing is presented
    // yet. It therefore cannot be seen ahead of the initial workflow.
    EXPECT_EQ(home()->view()->alpha(), 0);
    EXPECT_FALSE(primary->presentedViewController()) << "one main-queue turn later";
    harness.settle();
    auto screen = presented();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->workflow()->id(), "20");

    EXPECT_TRUE(harness.tapContinue(screen));
    // Both sides go through std::to_string, so the number is formatted alike.
    EXPECT_EQ(calls, (std::vector<std::string>{"didDismiss at alpha " + std::to_string(0.0)}));
    EXPECT_EQ(home()->view()->alpha(), 1);
    // The presentation layer holds the value currently on screen, so this shows that any fade has
    // ended, not just that the target alpha was set.
    EXPECT_EQ(home()->view()->layer()->presentation()->opacity(), 1.0);

    // Going on in the primary workflow and coming back presents nothing again.
    EXPECT_TRUE(harness.tapContinue());
    EXPECT_TRUE(harness.tapBack());
    EXPECT_FALSE(presented());
    // A single "built 20" confirms that returning to the first step did not start the initial
    // workflow again.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1", "built 20", "finished 20"}));
}

TEST_F(PrimaryWorkflowStyle, AWorkflowThatNoLongerBuildsPresentsNothing) {
    // Workflow 50 is in the app's list but has two steps with the same identifier, "b". It is
    // found, and then fails to build.
    show({}, presentationOf("50"));
    harness.settle();
    EXPECT_FALSE(primary->presentedViewController());
    EXPECT_EQ(home()->view()->alpha(), 1) << "the hidden screen comes back";

    // The second attempt goes through the delegate, so both ways of presenting meet the same
    // failed build.
    home()->workflowPresentationDelegate()->presentWorkflowWithId("50", true, true, nullptr);
    harness.settle();
    EXPECT_FALSE(primary->presentedViewController());
    // "not built 50" appears once for each attempt: the lookup succeeded both times, and the build
    // was tried again.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1", "not built 50", "not built 50"}));
}

} // namespace
