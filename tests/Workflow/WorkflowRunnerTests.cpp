/*
 * Drives a workflow runner through a harness and checks which screen is on top, what lands in the
 * session, what the workflow delegate hears and which analytics events are logged. Screens report
 * to a bridge, which passes the report to the runner. On forward the runner stores the result,
 * lets the navigation rules choose the next step and pushes its screen, or finishes after the last
 * one. A finish is reported on a later turn of the main loop, so the loop must run before a test
 * can see it. A question screen defined here covers screens that are not app step screens.
 */
#include "Workflow/BVWorkflowViewController.h"

#include "Configuration/Localizations.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Screens/PLQStepAdapter.h"
#include "Pollaris/Common/Screens/PLQStepViewControllerMakers.h"
#include "Pollaris/Common/Screens/StepViewControllerDelegateBridge.h"
#include "Session/PollarisResultBridge.h"
#include "foundation/Boxed.h"
#include "support/SourceTree.h"
#include "support/WorkflowHarness.h"
#include "ui/Color.h"
#include "ui/Layer.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using brivant::NavigationDirection;
using brivant::WorkflowFinishReason;
using testsupport::WorkflowHarness;

namespace {

// A Pollaris kind of screen (no app step screen): continuing hands on a step result with two answers, the second
// without identifier.
class RunnerQuestionScreen : public ui::ViewController, public brivant::StepViewController {
public:
    explicit RunnerQuestionScreen(std::shared_ptr<brivant::Step> step) : step_(std::move(step)) {}

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    std::shared_ptr<brivant::StepViewControllerDelegate> bvDelegate() const override { return delegate_.lock(); }
    void setBvDelegate(const std::shared_ptr<brivant::StepViewControllerDelegate>& delegate) override {
        delegate_ = delegate;
    }
    std::shared_ptr<brivant::Step> bvStep() const override { return step_; }
    std::shared_ptr<brivant::StepResult> bvResult() const override { return result_; }
    brivant::StepViewControllerTitleMode titleMode() const override {
        return brivant::StepViewControllerTitleMode::customOrNone;
    }
    std::optional<fnd::URL> outputDirectory() const override { return std::nullopt; }
    void setOutputDirectory(std::optional<fnd::URL>) override {}
    std::shared_ptr<ui::BarButtonItem> cancelButtonItem() const override { return cancel_; }
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) override { cancel_ = std::move(item); }
    std::shared_ptr<ui::BarButtonItem> utilityButtonItem() const override { return nullptr; }
    void setUtilityButtonItem(std::shared_ptr<ui::BarButtonItem>) override {}
    void disableCancel() override { cancel_ = nullptr; }
    void hideNavigationFooterView() override {}
    void configureNavigationBar(ui::NavigationBar& bar) override {
        // The count and the bar's address let a test see that the bar was styled again, and that
        // it was the runner's own. The pointer is kept for comparison only and owns nothing.
        ++barsConfigured;
        lastBar = &bar;
    }
    void goForward() override {
        auto first = pollaris::PLQTextQuestionResult::create(std::string("first"));
        first->setAnswer(fnd::makeString("yes"));
        auto unnamed = pollaris::PLQTextQuestionResult::create(std::string(""));
        unnamed->setAnswer(fnd::makeString("B"));
        auto stepResult = pollaris::PLQStepResult::create(step_->identifier());
        stepResult->setResults({first, unnamed});
        // The report below carries just the screen and the direction. The answers must therefore
        // be in result_ before it is made, since the receiver gets them through bvResult().
        result_ = std::make_shared<brivant::PollarisStepResultCollection>(stepResult);
        if (auto delegate = bvDelegate()) {
            delegate->bvStepViewController(*this, NavigationDirection::forward);
        }
    }
    void goBackward() override {}
    bool hasNextStep() override { return false; }
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        // Without this report the delegate would not learn that the screen has come up, as nothing
        // else in this class tells it.
        if (auto delegate = bvDelegate()) {
            delegate->bvStepViewControllerWillAppear(*this);
        }
    }

    int barsConfigured = 0;
    const ui::NavigationBar* lastBar = nullptr;

private:
    std::shared_ptr<brivant::Step> step_;
    // Held weakly, so the screen does not keep its delegate alive. Once that is gone, bvDelegate()
    // gives null, and goForward() and viewWillAppear() report nothing.
    std::weak_ptr<brivant::StepViewControllerDelegate> delegate_;
    std::shared_ptr<brivant::StepResult> result_;
    std::shared_ptr<ui::BarButtonItem> cancel_;
};

// Installs the question screen's maker for a test.
class QuestionScreenMaker {
public:
    // Registering returns the maker that was there before, and the destructor puts it back, so the
    // swap ends with the test even when an ASSERT leaves it early. The object must exist before
    // the harness starts the workflow, or the question step gets the usual screen. Declared before
    // the harness, it also outlives it.
    QuestionScreenMaker() {
        previous_ = pollaris::setStepViewControllerMaker(
            "PLQQuestionStepViewController",
            [](const std::shared_ptr<pollaris::PLQStep>& step,
               const std::shared_ptr<pollaris::PLQStepResult>&) -> std::shared_ptr<brivant::StepViewController> {
                // The maker is handed a Pollaris step, while the screen works with brivant::Step,
                // so the adapter goes in between.
                return std::make_shared<RunnerQuestionScreen>(std::make_shared<pollaris::PLQStepAdapter>(step));
            });
    }
    ~QuestionScreenMaker() { pollaris::setStepViewControllerMaker("PLQQuestionStepViewController", previous_); }

private:
    pollaris::PLQStepViewControllerMaker previous_;
};

// "a", "b", "c": three notes with uuids.
const char* const threeNotes = R"({"id": "7", "identifier": "w", "name": "Trip", "steps": [
    {"type": "note", "identifier": "a", "uuid": "u-a", "text": "First"},
    {"type": "note", "identifier": "b", "uuid": "u-b", "text": "Second"},
    {"type": "note", "identifier": "c", "uuid": "u-c", "text": "Third"}]})";

std::string runnerNoteText(const brivant::Session& session, const std::string& identifier) {
    return session.fetchValue(identifier + ".text").as<std::string>().value_or("<none>");
}

std::set<std::string> runnerKeysOf(const std::optional<fnd::Any::Map>& parameters) {
    std::set<std::string> keys;
    // Absent parameters count as an empty set. Only the names are kept, so a test can check which
    // parameters are sent apart from their values.
    for (const auto& entry : parameters.value_or(fnd::Any::Map{})) {
        keys.insert(entry.first);
    }
    return keys;
}

} // namespace

TEST(WorkflowRunner, PushesTheFirstScreenWithoutAnimationAndLogsTheOpening) {
    WorkflowHarness harness;
    auto built = harness.factory(threeNotes)->build(harness.options().session);
    ASSERT_TRUE(built.has_value());
    harness.show(*built);
    // Runs the queued work but leaves settle() until after the checks. An animated push could
    // still be seen here by its animation keys on the layer, which is how the test tells that
    // there was none.
    dispatch::drainMain();
    ASSERT_EQ(harness.depth(), 1u);
    EXPECT_EQ(harness.topIdentifier(), "a");
    EXPECT_TRUE(harness.top<ui::ViewController>()->view()->layer()->animationKeys().empty());
    // The first screen appears as it is pushed, before the opening is logged.
    EXPECT_EQ(harness.eventNames(), (std::vector<std::string>{"step_opened", "workflow_opened"}));
    // Index 1 is the opening of the workflow, as the step event comes first. Its only parameter is
    // the id "7"; neither the name nor the identifier is sent.
    EXPECT_EQ(harness.worker->events[1].parameters, (fnd::Any::Map{{"workflow_id", fnd::Any("7")}}));
    harness.settle();

    WorkflowHarness empty;
    // Without steps nothing is pushed or logged, and there is no top screen to ask about rotation.
    // The runner then answers for itself: no rotation, portrait only.
    ASSERT_TRUE(empty.start(R"({"id": "8", "identifier": "none", "steps": []})"));
    EXPECT_EQ(empty.depth(), 0u);
    EXPECT_TRUE(empty.eventNames().empty());
    EXPECT_FALSE(empty.runner->shouldAutorotate());
    EXPECT_EQ(empty.runner->supportedInterfaceOrientations(), ui::InterfaceOrientationMask::portrait);
}

TEST(WorkflowRunner, ContinueStoresTheResultUnderTheStepAndPushesTheNext) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    ASSERT_TRUE(harness.tapContinue());
    EXPECT_EQ(harness.topIdentifier(), "b");
    EXPECT_EQ(harness.depth(), 2u);
    // The note's result is filed under its step's identifier, so the text is found at "a.text".
    EXPECT_EQ(runnerNoteText(*harness.session(), "a"), "First");
    EXPECT_EQ(harness.top<ui::ViewController>()->navigationItem().largeTitleDisplayMode(),
              ui::NavigationItem::LargeTitleDisplayMode::always);
    // On a push the leaving screen is reported before the arriving one. "a" appears in the list
    // because the calls have been recorded since the start.
    EXPECT_EQ(harness.delegate->calls, (std::vector<std::string>{"willAppear a", "willDisappear a", "willAppear b"}));
}

TEST(WorkflowRunner, APollarisResultIsStoredPerAnswerAndRulesBranchOnIt) {
    QuestionScreenMaker maker;
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(R"({"id": "9", "identifier": "w", "steps": [
        {"type": "question", "identifier": "q", "uuid": "u-q", "title": "Ready?"},
        {"type": "note", "identifier": "no", "uuid": "u-no", "text": "Not yet"},
        {"type": "note", "identifier": "go", "uuid": "u-go", "text": "Go"}],
        "navigationRules": [{"from": "q", "rules": [
            {"to": "go", "propertyKeyPath": "first.answer", "operand": "==", "value": "yes"}]}]})"));
    auto question = harness.top<RunnerQuestionScreen>();
    ASSERT_TRUE(question);
    EXPECT_FALSE(question->navigationItem().title().has_value());
    // goForward() answers "first" with "yes", which is what the rule compares, so "go" comes next
    // and "no", the following step in the list, is skipped. This holds only if the answers are in
    // the session before the rule is evaluated.
    question->goForward();
    harness.settle();
    EXPECT_EQ(harness.topIdentifier(), "go");
    auto session = harness.session();
    EXPECT_TRUE(session->provider("first"));
    EXPECT_TRUE(session->provider("q")); // the unnamed answer took the step's identifier
    EXPECT_EQ(session->fetchValue("q.answer").as<std::string>(), "B");
    // Two answers make two providers, "first" and "q". The step result that wrapped them adds no
    // third one.
    EXPECT_EQ(session->valueProviders().size(), 2u);
}

TEST(WorkflowRunner, APickedRowTitlesTheNextScreenUnlessItsKeyIsBlank) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(R"({"id": "10", "identifier": "w", "steps": [
        {"type": "pick", "identifier": "p", "uuid": "u-p", "items": [{"id": "1", "text": "  Lisbon "}, {"id": "2", "text": " \n "}]},
        {"type": "note", "identifier": "n", "uuid": "u-n", "title": "Details", "text": "More"},
        {"type": "note", "identifier": "end", "uuid": "u-end", "text": "End"}],
        "navigationRules": [{"from": "p", "rules": [
            {"to": "end", "propertyKeyPath": "p.selected.id", "operand": "==", "value": "2"}]}]})"));
    // Row 0 has the id "1", so the rule for "2" does not match and "n" follows in list order. The
    // picked text replaces that step's own title "Details" and keeps its outer spaces.
    ASSERT_TRUE(harness.tapRow(0));
    EXPECT_EQ(harness.topIdentifier(), "n");
    EXPECT_EQ(harness.top<ui::ViewController>()->navigationItem().title(), "  Lisbon ");

    harness.top()->goBackward();
    harness.settle();
    // Row 1 has the id "2", so the rule jumps over "n" to "end". Its text is only whitespace and
    // gives no title, and as "end" has none of its own, the navigation item stays without one.
    ASSERT_TRUE(harness.tapRow(1));
    EXPECT_EQ(harness.topIdentifier(), "end"); // the rule read the new pick
    EXPECT_EQ(harness.top<ui::ViewController>()->navigationItem().title(), std::nullopt);
}

TEST(WorkflowRunner, BackPopsAndKeepsTheResultAndFromTheFirstScreenDiscards) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    ASSERT_TRUE(harness.tapContinue());
    // Gives "b" a result without continuing, to show that goBackward() stores what the screen
    // holds before the screen is gone.
    harness.top<testsupport::NoteScreen>()->addStepResult(
        std::make_shared<brivant::DictionaryResult>("b", fnd::Any::Map{{"text", fnd::Any("draft")}}));
    harness.top()->goBackward();
    harness.settle();
    EXPECT_EQ(harness.topIdentifier(), "a");
    EXPECT_EQ(runnerNoteText(*harness.session(), "b"), "draft");
    EXPECT_FALSE(harness.finishReason());

    harness.top<testsupport::NoteScreen>()->addStepResult(
        std::make_shared<brivant::DictionaryResult>("a", fnd::Any::Map{{"text", fnd::Any("kept")}}));
    // There is no screen below the first one, so going back from it ends the workflow as
    // discarded. The result is stored in this case too, and the end is logged as a cancellation.
    harness.top()->goBackward();
    EXPECT_FALSE(harness.finishReason()); // reported on a later turn
    harness.settle();
    EXPECT_EQ(harness.finishReason(), WorkflowFinishReason::discarded());
    EXPECT_EQ(runnerNoteText(*harness.session(), "a"), "kept");
    EXPECT_EQ(harness.eventNames().back(), "workflow_cancelled");
}

TEST(WorkflowRunner, TheSystemBackButtonStoresNothingAndCallsNobody) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    ASSERT_TRUE(harness.tapContinue());
    harness.top<testsupport::NoteScreen>()->addStepResult(
        std::make_shared<brivant::DictionaryResult>("b", fnd::Any::Map{{"text", fnd::Any("draft")}}));
    harness.delegate->calls.clear();
    // The system's button pops the screen without its goBackward(), so the runner gets no backward
    // report and the draft stays out of the session. The calls were cleared just before, so the
    // one left is the return of "a".
    ASSERT_TRUE(harness.tapBack());
    EXPECT_EQ(harness.topIdentifier(), "a");
    EXPECT_EQ(runnerNoteText(*harness.session(), "b"), "<none>");
    EXPECT_EQ(harness.delegate->calls, (std::vector<std::string>{"willAppear a"}));
}

TEST(WorkflowRunner, CancelDiscardsAtOnceOnTheFirstStepAndAsksLater) {
    {
        // On the first step Cancel ends the workflow without an alert. The inner scope destroys
        // this harness before the next one is set up.
        WorkflowHarness harness;
        ASSERT_TRUE(harness.start(threeNotes));
        ASSERT_TRUE(harness.tapCancel());
        EXPECT_FALSE(harness.alert());
        EXPECT_EQ(harness.finishReason(), WorkflowFinishReason::discarded());
    }
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.tapCancel());
    auto alert = harness.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), brivant::localizations::alert::cancelTitle());
    EXPECT_EQ(alert->message(), brivant::localizations::workflow::confirmCancelMessage());
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[1]->style(), ui::AlertAction::Style::destructive);
    // Answering no leaves the step and the finish reason as they were, so Cancel can be tapped
    // again. Only the yes further down discards the workflow.
    ASSERT_TRUE(harness.answerAlert(brivant::localizations::alert::noTitle()));
    EXPECT_FALSE(harness.finishReason());
    EXPECT_EQ(harness.topIdentifier(), "b");

    ASSERT_TRUE(harness.tapCancel());
    ASSERT_TRUE(harness.answerAlert(brivant::localizations::alert::yesTitle()));
    EXPECT_EQ(harness.finishReason(), WorkflowFinishReason::discarded());
    EXPECT_EQ(harness.depth(), 2u); // the runner leaves its screens to its owner
}

TEST(WorkflowRunner, AWorkflowThatCannotBeDiscardedOffersNoWayOutOfItsLastStep) {
    for (bool delegateAllows : {false, true}) {
        SCOPED_TRACE(delegateAllows);
        WorkflowHarness::Options options;
        options.isDiscardable = false;
        WorkflowHarness harness(options);
        // Set before start(), so that the screens find the delegate's answer in place when they
        // come up.
        harness.delegate->canBeDismissed = delegateAllows;
        ASSERT_TRUE(harness.start(R"({"id": "1", "identifier": "w", "steps": [
            {"type": "note", "identifier": "a", "uuid": "u-a", "text": "A"}, {"type": "note", "identifier": "b", "uuid": "u-b", "text": "B"}]})"));
        EXPECT_FALSE(harness.top()->cancelButtonItem());
        EXPECT_FALSE(harness.top<brivant::BVStepViewController>()->navigationFooterView()->isHidden());
        ASSERT_TRUE(harness.tapContinue());
        EXPECT_FALSE(harness.top()->cancelButtonItem());
        // "b" is the last step, so its Continue would end the workflow. With canBeDismissed false
        // the footer is hidden, the tap finds no button and no finish is reported. With true the
        // footer stays and the tap finishes. On "a" the footer is visible in both runs, since
        // Continue there leads to "b".
        EXPECT_EQ(harness.top<brivant::BVStepViewController>()->navigationFooterView()->isHidden(), !delegateAllows);
        EXPECT_EQ(harness.tapContinue(), delegateAllows);
        EXPECT_EQ(harness.finishReason().has_value(), delegateAllows);
    }
}

TEST(WorkflowRunner, FinishingLogsCompletionAndCancellationButNotFailure) {
    WorkflowHarness harness;
    auto built = harness
                     .factory(R"({"id": "3", "identifier": "w", "steps": [
        {"type": "note", "identifier": "a", "uuid": "u-a", "text": "A"},
        {"type": "note", "identifier": "b", "uuid": "u-b", "text": "B"}]})")
                     ->build(harness.options().session);
    ASSERT_TRUE(built.has_value());
    (*built)->bvSteps()[1]->setUuid(std::nullopt);
    // The workflow is started only after "b" has lost its uuid. The event of a step is logged when
    // its screen appears, so a change made after that would come too late.
    harness.start(*built);
    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.tapContinue());
    EXPECT_EQ(harness.finishReason(), WorkflowFinishReason::completed());
    // "b" has no uuid: no event of its own.
    EXPECT_EQ(harness.eventNames(), (std::vector<std::string>{"step_opened", "workflow_opened", "workflow_completed"}));
    const auto& stepOpened = harness.worker->events[0];
    // The set of keys is compared as a whole, so an added parameter fails here as well as a
    // missing one.
    EXPECT_EQ(runnerKeysOf(stepOpened.parameters),
              (std::set<std::string>{"workflow_id", "step_uuid", "step_identifier"}));
    EXPECT_EQ(stepOpened.parameters->at("step_uuid"), fnd::Any("u-a"));
    EXPECT_EQ(stepOpened.parameters->at("step_identifier"), fnd::Any("a"));
    EXPECT_EQ(harness.worker->events[2].parameters, (fnd::Any::Map{{"workflow_id", fnd::Any("3")}}));

    WorkflowHarness failing;
    ASSERT_TRUE(failing.start(threeNotes));
    auto error = fnd::Error::described("Test", 4, "Broken");
    // The failure is sent the way a screen would send it, through its own delegate. The finish
    // reason carries the same error, while the event list gains neither a completion nor a
    // cancellation.
    failing.top()->bvDelegate()->bvStepViewControllerDidFail(*failing.top(), error);
    failing.settle();
    ASSERT_TRUE(failing.finishReason());
    EXPECT_EQ(failing.finishReason()->kind(), WorkflowFinishReason::Kind::failed);
    EXPECT_EQ(failing.finishReason()->error(), error);
    EXPECT_EQ(failing.eventNames(), (std::vector<std::string>{"step_opened", "workflow_opened"}));

    WorkflowHarness::Options withoutAnalytics;
    withoutAnalytics.analytics = false;
    // With analytics off, a workflow is opened, shows a step and is cancelled, and the worker
    // still records nothing.
    WorkflowHarness silent(withoutAnalytics);
    ASSERT_TRUE(silent.start(threeNotes));
    ASSERT_TRUE(silent.tapCancel());
    EXPECT_TRUE(silent.worker->events.empty());
}

TEST(WorkflowRunner, ReportsArriveLaterToTheDelegateOfThatMomentAndOnlyOnce) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    auto later = std::make_shared<testsupport::RecordingWorkflowDelegate>();
    // finish() settles on the reason now but reports it on a later turn. The delegate set on the
    // next line therefore gets the report, and the one that was in place during the call hears
    // nothing.
    harness.runner->finish(WorkflowFinishReason::completed());
    harness.runner->setWorkflowDelegate(later);
    // A second finish (a failure after completion, Cancel tapped twice) is neither logged nor reported.
    harness.runner->finish(WorkflowFinishReason::failed());
    harness.runner->finish(WorkflowFinishReason::discarded());
    EXPECT_TRUE(later->finishes.empty());
    harness.settle();
    EXPECT_TRUE(harness.delegate->finishes.empty());
    // Three calls leave one report, and it carries the first reason. The failure and the discard
    // came after the outcome was fixed.
    EXPECT_EQ(later->finishes, (std::vector<WorkflowFinishReason>{WorkflowFinishReason::completed()}));
    EXPECT_EQ(harness.eventNames(), (std::vector<std::string>{"step_opened", "workflow_opened", "workflow_completed"}));
}

TEST(WorkflowRunner, AForwardReportFromAScreenNoLongerOnTopPushesNothing) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    // Kept in a variable because top() gives another screen after the first report, while the
    // second report has to come from the same screen. If the runner took that one too, it would
    // move on from a step already left, and the depth would go beyond 2.
    auto first = harness.top();
    first->goForward();
    first->goForward(); // a double tap: the first report already pushed "b"
    harness.settle();
    EXPECT_EQ(harness.depth(), 2u);
    EXPECT_EQ(harness.topIdentifier(), "b");
    EXPECT_EQ(harness.delegate->calls, (std::vector<std::string>{"willAppear a", "willDisappear a", "willAppear b"}));
}

TEST(WorkflowRunner, ShakeBackgroundAndRotationFollowTheTopScreen) {
    QuestionScreenMaker maker;
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(R"({"id": "4", "identifier": "w", "steps": [
        {"type": "note", "identifier": "a", "uuid": "u-a", "text": "A"}, {"type": "question", "identifier": "q", "uuid": "u-q"}]})"));
    harness.shake();
    EXPECT_EQ(harness.delegate->calls.back(), "shake");
    EXPECT_EQ(harness.runner->view()->backgroundColor(), brivant::Theme::current()->primaryBackgroundColor());
    // With a note on top the runner allows rotation, and it names that same screen as the one that
    // decides the status bar style.
    EXPECT_TRUE(harness.runner->shouldAutorotate());
    EXPECT_EQ(harness.runner->childForStatusBarStyle(), harness.top<ui::ViewController>());

    ASSERT_TRUE(harness.tapContinue());
    ASSERT_TRUE(harness.top<RunnerQuestionScreen>());
    // With the question screen on top the same runner allows no rotation and only portrait, the
    // answers it also gives when it has no screen at all.
    EXPECT_FALSE(harness.runner->shouldAutorotate());
    EXPECT_EQ(harness.runner->supportedInterfaceOrientations(), ui::InterfaceOrientationMask::portrait);
}

TEST(WorkflowRunner, ANoteStepWithItsFooterLooksAsRecorded) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(R"({"id": "5", "identifier": "w", "steps": [
        {"type": "note", "identifier": "a", "uuid": "u-a", "title": "Welcome", "text": "A short note about the trip."},
        {"type": "note", "identifier": "b", "uuid": "u-b", "text": "B"}]})"));
    // Title, text and footer are compared as a picture, so an intended change of their look needs
    // a new reference image.
    harness.expectMatchesReference(testsupport::sourcePath("tests/Workflow/reference"), "workflow-runner-note");
}

TEST(WorkflowRunner, EveryScreenTalksThroughTheRunnersOneBridge) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    auto bridge = harness.runner->delegateBridge();
    // Asking twice must give the same object. Screens hold the bridge as their delegate, and the
    // checks that follow go from the screen to the bridge and from there back to the runner.
    EXPECT_EQ(bridge, harness.runner->delegateBridge());
    EXPECT_EQ(harness.top()->bvDelegate(), bridge);
    EXPECT_EQ(bridge->delegate(), std::static_pointer_cast<brivant::StepViewControllerDelegate>(harness.runner));
    // True because "a" is the first of three steps. The same question put to the bridge without a
    // runner is answered with false below.
    EXPECT_TRUE(bridge->bvStepViewControllerHasNextStep(*harness.top()));

    // Without its runner the bridge does nothing and answers false.
    brivant::StepViewControllerDelegateBridge orphan(nullptr);
    EXPECT_FALSE(orphan.bvStepViewControllerHasNextStep(*harness.top()));
    EXPECT_FALSE(orphan.bvStepViewControllerHasPreviousStep(*harness.top()));
    EXPECT_FALSE(orphan.bvStepViewControllerShouldHideBackButton(*harness.top()));
    // The screen is the real top one, so this report would push "b" if it reached the runner. A
    // depth of 1 shows that it went no further than the orphan.
    orphan.bvStepViewController(*harness.top(), NavigationDirection::forward);
    harness.settle();
    EXPECT_EQ(harness.depth(), 1u);
}

// The session and templates keep a Yes/No answer as the text "true" or "false"; a rule compares it as a truth value.
TEST(WorkflowRunner, RulesCompareAYesNoAnswerAsATruthValue) {
    struct Case {
        long row; // 0 is Yes, 1 is No
        const char* literal;
        bool branches;
    };
    // Yes is stored as "true": against "1" both sides are true and the rule branches to "photos",
    // against "0" they differ and the next step in the list, "sign", follows. No is stored as
    // "false": against "0" or "no" both sides are false, which is a match and branches as well.
    // Compared as plain text, "true" would match neither "1" nor "yes".
    const Case cases[] = {
        {0, "1", true},      {0, "true", true},  {0, "TRUE", true}, {0, "yes", true},
        {0, "false", false}, {0, "no", false},   {0, "0", false},   {1, "0", true},
        {1, "no", true},     {1, "FALSE", true}, {1, "yes", false}, {1, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row == 0 ? "Yes" : "No") + " against \"" + c.literal + "\"");
        // Each case gets a new harness, so that no stored answer or pushed screen carries over
        // from the case before.
        WorkflowHarness harness;
        ASSERT_TRUE(harness.start(std::string(R"({"id": "12", "identifier": "w", "steps": [
            {"type": "question", "identifier": "damage", "uuid": "u-d", "title": "Any damage?",
             "answerFormat": {"_class": "PLQBooleanAnswerFormat"}},
            {"type": "note", "identifier": "sign", "uuid": "u-s", "text": "Sign"},
            {"type": "note", "identifier": "photos", "uuid": "u-p", "text": "Photos"}],
            "navigationRules": [{"from": "damage", "rules": [
                {"to": "photos", "propertyKeyPath": "damage.answer", "operand": "==", "value": ")") +
                                  c.literal + R"("}]}]})"));
        // Picking a row only chooses the answer. Continue hands it on, and the rule is evaluated
        // then.
        ASSERT_TRUE(harness.tapRow(c.row));
        ASSERT_TRUE(harness.tapContinue());
        EXPECT_EQ(harness.topIdentifier(), c.branches ? "photos" : "sign");
        EXPECT_EQ(harness.session()->fetchValue("damage.answer").as<std::string>(), c.row == 0 ? "true" : "false");
    }
}

TEST(WorkflowRunner, AStepThatDisablesBackHidesTheBackButtonOfTheNextScreenOnly) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(R"({"id": "13", "identifier": "w", "steps": [
        {"type": "note", "identifier": "a", "uuid": "u-a", "text": "A"},
        {"type": "note", "identifier": "b", "uuid": "u-b", "text": "B", "disableBackOnNextStep": true},
        {"type": "note", "identifier": "c", "uuid": "u-c", "text": "C"}]})"));
    ASSERT_TRUE(harness.tapContinue());
    // "b" carries the flag itself and still shows its back button, because what counts is the step
    // before it, and "a" does not disable back. For "c" the step before is "b", so the button is
    // hidden there.
    EXPECT_FALSE(harness.top<ui::ViewController>()->navigationItem().hidesBackButton());
    ASSERT_TRUE(harness.tapContinue());
    ASSERT_EQ(harness.topIdentifier(), "c");
    EXPECT_TRUE(harness.top<ui::ViewController>()->navigationItem().hidesBackButton());
}

TEST(WorkflowRunner, ALightOrDarkChangeAsksTheTopScreenToRestyleTheBar) {
    QuestionScreenMaker maker;
    WorkflowHarness harness;
    // The style is fixed to light before the start, so the switch to dark further down is a real
    // change whatever the default is.
    harness.setInterfaceStyle(ui::UserInterfaceStyle::light);
    ASSERT_TRUE(harness.start(R"({"id": "14", "identifier": "w", "steps": [
        {"type": "question", "identifier": "q", "uuid": "u-q"}]})"));
    auto screen = harness.top<RunnerQuestionScreen>();
    ASSERT_TRUE(screen);
    // Taken after the start, so that styling done while the screen came up does not count. The
    // test asks for more calls than this, not for an exact number.
    auto before = screen->barsConfigured;
    harness.setInterfaceStyle(ui::UserInterfaceStyle::dark);
    harness.settle();
    EXPECT_GT(screen->barsConfigured, before);
    EXPECT_EQ(screen->lastBar, &harness.runner->navigationBar());
}

// A step screen may show another step screen inside itself (a served question does); the runner takes that one's
// report for the step, but only while its holder is on top.
TEST(WorkflowRunner, AScreenInsideTheTopScreenFinishesItsStepAndOneInsideAScreenBelowDoesNot) {
    WorkflowHarness harness;
    ASSERT_TRUE(harness.start(threeNotes));
    // This is a second screen for step "a", next to the one the runner has pushed. It needs the
    // runner's bridge as its delegate and the top screen as its parent, since the runner judges
    // its reports by the screen that holds it.
    auto inner = harness.workflow()->bvSteps()[0]->instantiateViewController();
    inner->setBvDelegate(harness.runner->delegateBridge());
    harness.top<ui::ViewController>()->addChild(inner->asViewController());
    // The holder is on top, so the report counts as that of step "a": the text is stored under "a"
    // and "b" is pushed.
    inner->goForward();
    harness.settle();
    EXPECT_EQ(harness.topIdentifier(), "b");
    EXPECT_EQ(runnerNoteText(*harness.session(), "a"), "First");

    // The holder now lies below "b". If these reports were taken, the first could push another
    // screen and the second, coming from the first step, could discard the workflow. An unchanged
    // depth of 2 and no finish reason show that both were dropped.
    inner->goForward();
    inner->goBackward();
    harness.settle();
    EXPECT_EQ(harness.depth(), 2u);
    EXPECT_EQ(harness.topIdentifier(), "b");
    EXPECT_FALSE(harness.finishReason());
}
