/*
 * Checks a question step whose content comes from a server, first how its configuration is read
 * and then how it behaves inside a running workflow. The end-to-end tests share QuestionRun: they
 * set the route, start a workflow, wait until the screen has handled the answer, and look at the
 * embedded question or the alert. The route has to be set before the screen appears, because
 * appearing is what sends the request. Answer totals count from the start of the run, so a
 * repeated request waits for a higher number.
 */
#include "Configuration/Localizations.h"
#include "Configuration/ParseError.h"
#include "Pollaris/Common/Model/PLQESerializationContext.h"
#include "Pollaris/Common/Model/PLQESerializer.h"
#include "Pollaris/Common/Model/PLQQuestionStep.h"
#include "Pollaris/Common/Screens/PLQQuestionStepViewController.h"
#include "Pollaris/Common/Screens/PLQSurveyAnswerCell.h"
#include "Shell/PrimaryWorkflowStyleViewController.h"
#include "Steps/Instructions/BVInstructionStep.h"
#include "Steps/NetworkQuestion/BVNetworkQuestionStep.h"
#include "Steps/StepsTestSupport.h"
#include "support/HeldAnswer.h"
#include "support/SourceTree.h"
#include "ui/AlertController.h"
#include "ui/NavigationItem.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVNetworkQuestionStep;
using brivant::BVNetworkQuestionStepViewController;

TEST(BVNetworkQuestionStep, ReadsAStringURLAndABooleanOptionalFlag) {
    struct Case {
        const char* keys;
        std::optional<std::string> url;
        bool optional;
    };
    // A value of the wrong type counts as missing and does not stop the step from being built: the
    // number 7 gives no URL, and the string "true" leaves the flag false.
    const Case cases[] = {
        {R"("url": "questions/{visit.vessel}", "optional": true)", "questions/{visit.vessel}", true},
        {R"("url": 7, "optional": "true")", std::nullopt, false},
        {R"("title": "Berth")", std::nullopt, false},
    };
    auto session = stepstest::freshSession();
    auto services = stepstest::servicesWith({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The case's keys are spliced in before the closing brace, so they are written without
        // braces of their own.
        auto step = stepstest::buildCoreStep<BVNetworkQuestionStep>(
            brivant::CoreStepType::networkQuestion,
            std::string(R"({"type": "networkQuestion", "identifier": "berth", "uuid": "u", )") + c.keys + "}", services,
            session);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->contentURL(), c.url);
        EXPECT_EQ(step->isOptional(), c.optional);
        EXPECT_EQ(step->session(), session);
        EXPECT_EQ(step->text(), std::nullopt);
    }
}

namespace {

// The status defaults to success; the error and sign-in cases pass 500 and 401.
testsupport::LoopbackResponse jsonAnswer(std::string body, int status = 200) {
    return testsupport::LoopbackResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// The extra "note" key shows that members the step doesn't know do not spoil a question.
const char* const textQuestion =
    R"({"question": "Which berth is free?", "answerFormat": {"_class": "PLQTextAnswerFormat", "multipleLines": false},
        "note": "ignored"})";

// The workflows of fixtures/question.json for the vessel PBXQ, signed in with a token.
struct QuestionRun {
    // Declared before `harness`, which is a reference into this object and so can only be bound
    // once it exists.
    stepstest::FixtureApp app{"question"};
    testsupport::WorkflowHarness& harness = app.harness;

    // Both must be in place before a workflow starts: the token ends up in the Authorization
    // header, and the vessel completes the path /questions/PBXQ.
    QuestionRun() {
        app.setToken("harbour-token");
        app.seed({{"visit", fnd::Any::Map{{"vessel", std::string("PBXQ")}}}});
    }

    std::shared_ptr<BVNetworkQuestionStepViewController> screen() const {
        return harness.top<BVNetworkQuestionStepViewController>();
    }
    // Null both when another kind of screen is on top and when the step's screen holds no question
    // yet, so callers check it before use.
    std::shared_ptr<pollaris::PLQQuestionStepViewController> question() const {
        auto shown = screen();
        return shown ? shown->plqQuestionStepViewController() : nullptr;
    }
    // Looks only at what the step's own screen presents; null if that is nothing or something
    // other than an alert.
    std::shared_ptr<ui::AlertController> alert() const {
        auto shown = screen();
        return shown ? std::dynamic_pointer_cast<ui::AlertController>(shown->presentedViewController()) : nullptr;
    }
    // Until the screens have handled `count` answers.
    bool answered(int count) {
        // Handling an answer can start further work on screen, so the harness settles before the
        // caller looks. The result still tells whether the count was reached in time.
        bool done = app.pumpUntilAnswers(count);
        harness.settle();
        return done;
    }
    // Shown as after a failed load: no spinner, the back button, no question, nothing stored.
    void expectIdle() const {
        // A failed assertion here returns from this helper only, so the calling test continues
        // with its own checks.
        auto shown = screen();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->loadingView()->isHidden());
        EXPECT_FALSE(shown->navigationItem().hidesBackButton());
        EXPECT_EQ(shown->plqQuestionStepViewController(), nullptr);
        EXPECT_EQ(harness.session()->provider("berth"), nullptr);
    }
};

// Takes the expected message from the serializer itself, so the test checks that the screen passes
// it on unchanged and doesn't fix its wording. A format that decodes gives "", which the case
// table below would read as "any message".
std::string errorDescriptionOf(const std::string& formatJson) {
    auto decoded = pollaris::PLQESerializer::objectFromJSONObject(
        fnd::Json::parse(formatJson), std::make_shared<pollaris::PLQESerializationContext>());
    return decoded ? std::string() : decoded.error().localizedDescription();
}

} // namespace

TEST(NetworkQuestionEndToEnd, TheServedQuestionIsAnsweredInPlaceAndItsAnswerReachesTheNextStep) {
    QuestionRun run;
    run.app.server().route("GET", "/questions/PBXQ", jsonAnswer(textQuestion));
    ASSERT_TRUE(run.app.run("ask"));
    ASSERT_TRUE(run.answered(1));
    // Taken by value, as the most recent request received, so the later request doesn't change
    // what is checked here.
    auto request = run.app.server().requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), "Bearer harbour-token");
    EXPECT_EQ(request.header("Content-Accept"), "application/json");

    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->loadingView()->isHidden());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());
    auto first = run.question();
    ASSERT_NE(first, nullptr);
    // The question is embedded as a child of the step's screen and not pushed, so the workflow
    // still sees a single step.
    EXPECT_EQ(first->parent(), screen);
    auto asked = std::dynamic_pointer_cast<pollaris::PLQQuestionStep>(first->step());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->identifier(), "berth");
    EXPECT_EQ(asked->question, "Which berth is free?");
    EXPECT_EQ(asked->title, "Berth") << "the factory's title reaches the question";
    EXPECT_EQ(asked->uuid, "6a1f2e30-0003-4b7c-9d00-000000000001");
    EXPECT_FALSE(asked->optional);
    // The question must share the workflow's session, since its answer has to be found there by
    // later steps.
    EXPECT_EQ(asked->bvSession, run.harness.session());

    auto field = first->answerCell() ? first->answerCell()->textField() : nullptr;
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(run.harness.typeText(*field, "B4"));
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "network-question");
    ASSERT_TRUE(run.harness.tapContinue());
    ASSERT_EQ(run.harness.topIdentifier(), "after");
    auto after = run.harness.top<brivant::BVInstructionStepViewController>();
    ASSERT_NE(after, nullptr);
    // The typed "B4" appears in the next step's text, which proves that the answer was stored
    // under the step's identifier and can be read from there.
    EXPECT_EQ(after->bodyLabel()->text(), "Berth B4.");
    EXPECT_NE(run.harness.session()->provider("berth"), nullptr);

    // Back: asked again; the answered screen stays over the spinner until a fresh one replaces it.
    testsupport::HeldAnswer again(jsonAnswer(textQuestion));
    run.app.server().route("GET", "/questions/PBXQ", again.handler());
    ASSERT_TRUE(run.harness.tapBack());
    // Waits for the request and not for an answer, because the answer is held back. That freezes
    // the screen in its loading state for the checks that follow.
    ASSERT_TRUE(run.app.pumpUntilRequests(2));
    EXPECT_EQ(run.question(), first);
    EXPECT_FALSE(screen->loadingView()->isHidden());
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    again.release();
    ASSERT_TRUE(run.answered(2));
    auto fresh = run.question();
    ASSERT_NE(fresh, nullptr);
    // Going back does not reuse the answered question: a new screen is built from the second
    // answer, which is why its field starts empty.
    EXPECT_NE(fresh, first);
    EXPECT_EQ(first->parent(), nullptr) << "the earlier screen is taken off";
    ASSERT_NE(fresh->answerCell(), nullptr);
    EXPECT_EQ(fresh->answerCell()->textField()->text(), "") << "no earlier answer";
}

TEST(NetworkQuestionEndToEnd, AnAnswerThatIsNoQuestionShowsItsErrorAndStoresNothing) {
    // A class the serializer can decode but which is no answer format, so the step itself rejects
    // it with "Failed to parse answer format".
    const std::string choice = R"({"_class": "PLQTextChoice", "text": "A", "value": "a"})";
    // A class name the serializer can't resolve, so the message comes from the serializer and not
    // from the step.
    const std::string unknown = R"({"_class": "PLQNoSuchFormat"})";
    struct Case {
        const char* name;
        testsupport::LoopbackResponse answer;
        // Empty: any message.
        std::string message;
    };
    // The messages show the order of the checks: JSON first, then "question", then "answerFormat"
    // as an object, then its class. An array has no "question" member and so fails like an object
    // without one, even though its element holds the key.
    const Case cases[] = {
        {"no question", jsonAnswer(R"({"answerFormat": {"_class": "PLQTextAnswerFormat"}})"),
         brivant::ParseError::invalidStepData("Expected property 'question' not found").description()},
        {"format a string", jsonAnswer(R"({"question": "Q", "answerFormat": "text"})"),
         brivant::ParseError::invalidStepData("Expected property 'answerFormat' not found or malformed").description()},
        {"no answer format", jsonAnswer(R"({"question": "Q", "answerFormat": )" + choice + "}"),
         brivant::ParseError::invalidStepData("Failed to parse answer format").description()},
        {"an array", jsonAnswer(R"([{"question": "Q"}])"),
         brivant::ParseError::invalidStepData("Expected property 'question' not found").description()},
        {"not JSON", jsonAnswer("<html>busy</html>"),
         fnd::jsonRead(std::string_view("<html>busy</html>")).error().localizedDescription()},
        {"unknown class", jsonAnswer(R"({"question": "Q", "answerFormat": )" + unknown + "}"),
         errorDescriptionOf(unknown)},
        {"server error", jsonAnswer(R"({"message": "down"})", 500), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run for each case, so the total starts at zero again and no alert or screen is
        // left from the case before.
        QuestionRun run;
        run.app.server().route("GET", "/questions/PBXQ", c.answer);
        ASSERT_TRUE(run.app.run("ask"));
        ASSERT_TRUE(run.answered(1));
        run.expectIdle();
        auto alert = run.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), brivant::localizations::alert::errorTitle());
        // Only the server error leaves the wording open; there it is enough that the alert says
        // something.
        if (c.message.empty()) {
            EXPECT_FALSE(alert->message().value_or("").empty());
        } else {
            EXPECT_EQ(alert->message(), c.message);
        }
        EXPECT_TRUE(run.harness.answerAlert(brivant::localizations::alert::okTitle()));
        // Closing the alert leaves the user on the same step, with the back button available.
        EXPECT_EQ(run.harness.topIdentifier(), "berth");
    }
}

TEST(NetworkQuestionEndToEnd, WithoutAURLNothingIsAskedAndNothingShows) {
    QuestionRun run;
    ASSERT_TRUE(run.app.run("ask-without-url"));
    // Without a request no answer would ever end the loading state, so the spinner must be hidden
    // from the start.
    run.expectIdle();
    EXPECT_EQ(run.alert(), nullptr);
    EXPECT_EQ(run.app.server().requestCount(), 0u);
}

TEST(NetworkQuestionEndToEnd, ASignInRequestRunsTheSignInWorkflowAndAsksAgainAfterIt) {
    QuestionRun run;
    // The configuration is dereferenced below, so the test has to stop here if it did not load.
    ASSERT_TRUE(run.app.configuration);
    run.app.server().route("GET", "/questions/PBXQ", jsonAnswer(R"({"message": "who are you"})", 401));
    auto owner = std::make_shared<testsupport::WorkflowScreenOwner>();
    owner->allWorkflows.assign(run.app.configuration->workflows.begin(), run.app.configuration->workflows.end());
    brivant::WorkflowPresentation ask;
    // The owner keeps the whole list, because the sign-in workflow is built from it later; here
    // only the one to start is picked out.
    for (const auto& factory : owner->allWorkflows) {
        if (factory->data().identifier == "ask") {
            ask.workflow = factory;
        }
    }
    ask.session = run.app.root;
    ask.shouldDismiss = false;
    // Built through the owner and not with run.app.run(), so that `calls` records which workflows
    // are built and finished.
    auto primary = owner->make(ask, run.app.root);
    ASSERT_NE(primary, nullptr);
    run.harness.show(primary);
    run.harness.settle();
    ASSERT_TRUE(run.answered(1));
    auto signIn = std::dynamic_pointer_cast<brivant::BVWorkflowViewController>(primary->presentedViewController());
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->workflow()->id(), "3");
    // A 401 leads to the sign-in workflow instead of the error alert that other failures show.
    EXPECT_EQ(run.alert(), nullptr);

    // Replaced before the sign-in ends; otherwise the repeated requests would get 401 again.
    run.app.server().route("GET", "/questions/PBXQ", jsonAnswer(textQuestion));
    // Both the screen's new appearance and the sign-in's end ask again; the superseded request shows no error.
    ASSERT_TRUE(run.harness.tapContinue(signIn));
    // The total of 3 is the first 401 plus the two repeated requests, of which the superseded one
    // counts as handled too.
    ASSERT_TRUE(run.answered(3));
    // Workflow 1 is built once and isn't rebuilt after the sign-in: the screen already there asks
    // again.
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"built 1", "built 3", "finished 3"}));
    EXPECT_EQ(primary->presentedViewController(), nullptr) << "no alert";
    EXPECT_NE(run.question(), nullptr);
}

// The order of the first two events is the runner's: the first screen appears while it is pushed.
TEST(NetworkQuestionEndToEnd, EachAppearanceLogsOneStepOpenedAndTheFirstStaysBeforeWorkflowOpened) {
    QuestionRun run;
    run.app.server().route("GET", "/questions/PBXQ", jsonAnswer(textQuestion));
    ASSERT_TRUE(run.app.run("ask"));
    ASSERT_TRUE(run.answered(1));
    ASSERT_NE(run.question(), nullptr);
    EXPECT_EQ(run.harness.eventNames(), (std::vector<std::string>{"step_opened", "workflow_opened"}));

    auto field = run.question()->answerCell()->textField();
    ASSERT_TRUE(run.harness.typeText(*field, "B4"));
    ASSERT_TRUE(run.harness.tapContinue());
    ASSERT_TRUE(run.harness.tapBack());
    // The first answer was number 1, and coming back to the step asks a second time.
    ASSERT_TRUE(run.answered(2));
    ASSERT_NE(run.question(), nullptr);
    std::vector<std::string> opened;
    // Other events lie between the openings, so only "step_opened" is kept. A missing identifier
    // value becomes "" and would show in the comparison.
    for (const auto& event : run.harness.worker->events) {
        if (event.name == "step_opened") {
            opened.push_back(event.parameters->at("step_identifier").as<std::string>().value_or(""));
        }
    }
    // One entry for each appearance: the question, the step after it, and the question again after
    // going back, even though its screen is the same one.
    EXPECT_EQ(opened, (std::vector<std::string>{"berth", "after", "berth"}));
}
