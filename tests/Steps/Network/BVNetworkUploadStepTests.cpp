/*
 * Checks a network upload step from its JSON description through to the screen that follows it.
 * The first test builds the step alone and looks at how its keys are read; the others run a whole
 * app against a loopback server by way of UploadRun. Time is moved by hand: a test starts the
 * upload, waits for an answer or holds it back, then advances the clock past the two seconds the
 * upload screen stays up, and the order of these calls makes an answer quick or late. The outcome
 * is read from the requests the server received, the screen on top and the result the step stored.
 */
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"
#include "Session/DictionaryResult.h"
#include "Session/FileResult.h"
#include "Session/NetworkUploadStepResult.h"
#include "Steps/Network/BVNetworkUploadStep.h"
#include "Steps/Shared/VideoFixtures.h"
#include "Steps/StepsTestSupport.h"
#include "support/HeldAnswer.h"
#include "support/SourceTree.h"
#include "ui/AlertController.h"
#include "ui/NavigationItem.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using brivant::BVNetworkUploadStep;
using brivant::BVNetworkUploadStepViewController;

TEST(BVNetworkUploadStep, TheURLIsRequiredAndKeysOfAnotherTypeCountAsAbsent) {
    auto session = stepstest::freshSession();
    // With this one translation the title "Sending" must come out as "Senden", which shows that
    // the title is localized while the step is built.
    auto services = stepstest::servicesWith({{"Sending", "Senden"}});
    auto step = stepstest::buildCoreStep<BVNetworkUploadStep>(brivant::CoreStepType::network, R"({
        "type": "network", "identifier": "upload", "uuid": "u", "url": "reports/{form.kind}", "title": "Sending",
        "outputs": [{"customOutput": "a"}, {"other": 1}, {"customOutput": "b"}],
        "requestPropertyIdentifiers": ["form", "photo.jpg"], "queueNetworkUploads": true})",
                                                              services, session);
    ASSERT_NE(step, nullptr);
    // The placeholder is kept as written at build time. It is filled in on sending: the runs below
    // post to /reports/damage, with damage taken from the form's kind.
    EXPECT_EQ(step->url(), "reports/{form.kind}");
    EXPECT_EQ(step->contentURL(), "reports/{form.kind}");
    // The entry without customOutput is skipped, and the others keep their order.
    EXPECT_EQ(step->outputKeys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(step->requestPropertyIdentifiers(), (std::vector<std::string>{"form", "photo.jpg"}));
    EXPECT_TRUE(step->queueNetworkUploads());
    EXPECT_EQ(step->title(), "Senden");
    EXPECT_EQ(step->session(), session);

    // An object where a list belongs, a list with a number in it, and a text for a boolean: each
    // reads as absent and the step is still built. One wrong member empties the whole
    // requestPropertyIdentifiers list, whereas a wrong entry in outputs above is dropped by
    // itself.
    auto odd = stepstest::buildCoreStep<BVNetworkUploadStep>(brivant::CoreStepType::network, R"({
        "type": "network", "identifier": "upload", "uuid": "u", "url": "x", "outputs": {"customOutput": "a"},
        "requestPropertyIdentifiers": ["form", 3], "queueNetworkUploads": "true"})",
                                                             services, session);
    ASSERT_NE(odd, nullptr);
    EXPECT_TRUE(odd->outputKeys().empty());
    EXPECT_TRUE(odd->requestPropertyIdentifiers().empty());
    EXPECT_FALSE(odd->queueNetworkUploads());

    brivant::testing::FakeImageLoadingService images;
    // The fragment goes in just before the closing brace: the first leaves the url out, the second
    // makes it a number. Both must end in the same error.
    for (const char* url : {"", R"(, "url": 4)"}) {
        auto data = brivant::StepData::parse(
            fnd::Json::parse(std::string(R"({"type": "network", "identifier": "upload", "uuid": "u")") + url + "}"),
            images, session);
        // The step data itself has to parse, so that the failure that follows comes from building
        // the step.
        ASSERT_TRUE(data.has_value());
        auto built = BVNetworkUploadStep::build(
            brivant::StepInfo{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                              session},
            services);
        ASSERT_FALSE(built.has_value()) << url;
        EXPECT_EQ(built.error().localizedDescription(),
                  brivant::ParseError::invalidStepData("Invalid NetworkStep url for upload").description());
    }
}

namespace {

// The content type says JSON whatever the body holds; the failure cases send HTML and an empty
// body under the same header.
testsupport::LoopbackResponse uploadAnswer(std::string body, int status = 200) {
    return testsupport::LoopbackResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// The report workflow of fixtures/upload.json, for a damage form and a photo, signed in with a token; the
// upload screen is pushed without letting the clock move.
struct UploadRun {
    // Has to stay declared ahead of harness, which refers into it.
    stepstest::FixtureApp app;
    testsupport::WorkflowHarness& harness = app.harness;

    explicit UploadRun(stepstest::FixtureApp::Setup setup = {}) : app("upload", std::move(setup)) {
        app.setToken("report-token");
        // Stands in for a form filled in earlier. The note reaches the server in the payload, and
        // the kind also decides the path of the upload.
        app.root->appendProvider(
            std::make_shared<brivant::DictionaryResult>(
                "form", fnd::Any::Map{{"kind", std::string("damage")}, {"note", std::string("Dent on the hull")}}),
            "form");
        // The file's text is what the server must receive when it asks for the photo.
        auto photo = app.container.manager()->documentsDirectory() / "photo.jpg";
        app.container.manager()->createFile(photo, fnd::dataFromString("jpeg bytes"));
        app.root->appendProvider(
            brivant::FileResult::create("photo", fnd::URL::fileURLWithPath(photo.string()), "image/jpeg"), "photo");
    }

    bool start() {
        if (!app.run("report")) {
            return false;
        }
        harness.top()->goForward();
        // Runs the push of the upload screen. The tests count the two seconds from here, so
        // nothing may advance the clock before they do.
        dispatch::drainMain();
        return harness.topIdentifier() == "upload";
    }
    std::shared_ptr<BVNetworkUploadStepViewController> screen() const {
        return harness.top<BVNetworkUploadStepViewController>();
    }
    // Null when another screen is on top or when nothing, or something other than an alert, is
    // presented. Tests that go on after the tap keep the pointer, as the upload screen is no
    // longer on top by then.
    std::shared_ptr<ui::AlertController> alert() const {
        auto shown = screen();
        return shown ? std::dynamic_pointer_cast<ui::AlertController>(shown->presentedViewController()) : nullptr;
    }
    // Draining after the advance runs the work that has become due; without it an expectation
    // would see the screen as it was before.
    void advance(double seconds) {
        harness.clock.advance(dispatch::Seconds(seconds));
        dispatch::drainMain();
    }
};

} // namespace

TEST(NetworkEndToEnd, TheUploadSendsTheSelectedValuesWithTheTokenAndShowsAQuickAnswerAfterTwoSeconds) {
    UploadRun run;
    run.app.server().route("POST", "/reports/damage", uploadAnswer(R"({"response": {"id": 7, "berth": "B4"}})"));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.app.pumpUntilAnswers(1));
    auto screen = run.screen();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "network-upload-loading");

    auto request = run.app.server().requests().back();
    EXPECT_EQ(request.header("Authorization"), "Bearer report-token");
    auto body = fnd::Json::parse(fnd::stringFromData(request.body));
    EXPECT_EQ(body["payload"]["form"]["kind"], "damage");
    EXPECT_EQ(body["payload"]["form"]["note"], "Dent on the hull");
    // The photo is announced by name. This answer asks for no files, so the bytes are not sent in
    // this run.
    ASSERT_EQ(body["binaries"].size(), 1u);
    EXPECT_EQ(body["binaries"][0]["identifier"], "photo.jpg");

    // The answer is already in, yet at 1.9 seconds the screen must still be there; the further 0.1
    // completes the two seconds and lets it go.
    run.advance(1.9);
    EXPECT_EQ(run.harness.topIdentifier(), "upload");
    run.advance(0.1);
    run.harness.settle();
    EXPECT_EQ(run.harness.topIdentifier(), "receipt");
    auto receipt = run.harness.top<brivant::BVInstructionStepViewController>();
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->bodyLabel()->text(), "Report 7 at berth B4.");
    // Read through the pointer taken earlier, because the upload screen has left the top by now.
    auto stored = std::dynamic_pointer_cast<brivant::NetworkUploadStepResult>(screen->bvResult());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->outputKeys(), (std::vector<std::string>{"id", "berth"}));

    // Coming back runs the upload again.
    ASSERT_TRUE(run.harness.tapBack());
    EXPECT_EQ(run.harness.topIdentifier(), "upload");
    ASSERT_TRUE(run.app.pumpUntilRequests(2));
}

TEST(NetworkEndToEnd, ALateAnswerIsShownAtOnceAndRequestedFilesGoBeforeTheStepMovesOn) {
    UploadRun run;
    // Both answers are held until the test releases them, which fixes the order of events. The
    // file's url is put together at run time from the server's own address.
    testsupport::HeldAnswer results(uploadAnswer(R"({"response": {"id": 8}, "binary_urls": [
        {"identifier": "photo.jpg", "url": ")" + run.app.server().url("/files/photo") +
                                                 R"(", "method": "put"}]})"));
    testsupport::HeldAnswer file(uploadAnswer("{}"));
    run.app.server().route("POST", "/reports/damage", results.handler());
    run.app.server().route("PUT", "/files/photo", file.handler());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.app.pumpUntilRequests(1));
    // The two seconds run out while the answer is still held. After the release, the request for
    // the file must follow without another advance of the clock.
    run.advance(2.5);
    results.release();
    ASSERT_TRUE(run.app.pumpUntilRequests(2));
    auto sent = run.app.server().requests().back();
    EXPECT_EQ(sent.path, "/files/photo");
    EXPECT_EQ(fnd::stringFromData(sent.body), "jpeg bytes");
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    // The answers were accepted but the file's answer is still held: the step must go on loading
    // and have no result yet.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_EQ(screen->bvResult(), nullptr);

    file.release();
    ASSERT_TRUE(run.app.pumpUntil([&] { return screen->bvResult() != nullptr; }));
    run.harness.settle();
    EXPECT_EQ(run.harness.topIdentifier(), "receipt");
}

TEST(NetworkEndToEnd, ARecordedVideoReachesTheServerAsMpeg4) {
    UploadRun run;
    // The clip is a .mov on disk but is offered as mp4, and the body received is checked for being
    // MPEG-4, so sending the file unchanged under the new name would not do.
    const auto clip = run.app.container.manager()->documentsDirectory() / "walkaround.mov";
    stepstest::writeRecordedClip(clip);
    run.app.root->appendProvider(
        brivant::FileResult::create("walkaround", "mp4", fnd::URL::fileURLWithPath(clip.string()), "video/mp4"));
    // This answer asks for the video and not for the photo that UploadRun also offers, so the
    // second request is the video's.
    run.app.server().route("POST", "/reports/damage",
                           uploadAnswer(R"({"response": {"id": 9}, "binary_urls": [
        {"identifier": "walkaround.mp4", "url": ")" +
                                        run.app.server().url("/files/walkaround") + R"(", "method": "put"}]})"));
    run.app.server().route("PUT", "/files/walkaround", uploadAnswer("{}"));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.app.pumpUntilAnswers(1));
    run.advance(2.0);
    ASSERT_TRUE(run.app.pumpUntilRequests(2));
    auto sent = run.app.server().requests().back();
    EXPECT_EQ(sent.path, "/files/walkaround");
    EXPECT_EQ(sent.header("Content-Type"), "video/mp4");
    EXPECT_TRUE(stepstest::isMpeg4(sent.body));
}

TEST(NetworkEndToEnd, AFailedUploadShowsItsErrorAndGoesBackWhileAnEmptySuccessGoesOn) {
    struct Case {
        const char* name;
        testsupport::LoopbackResponse answer;
        // True when the step should go on to the receipt, false when an error alert should lead
        // back to the step before.
        bool forward;
    };
    // The HTML comes with status 200, so it fails for its body alone. An empty body with the same
    // status counts as a success without values.
    const Case cases[] = {
        {"server error", uploadAnswer(R"({"message": "down"})", 500), false},
        {"not JSON", uploadAnswer("<html>busy</html>"), false},
        {"empty success", uploadAnswer("", 200), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new app and server, so no route, alert or result carries over from the
        // case before.
        UploadRun run;
        run.app.server().route("POST", "/reports/damage", c.answer);
        ASSERT_TRUE(run.start());
        ASSERT_TRUE(run.app.pumpUntilAnswers(1));
        run.advance(1.9);
        // An error is held back for the same two seconds as a success.
        EXPECT_EQ(run.alert(), nullptr);
        // Taken before the last advance, since after a success the upload screen is no longer on
        // top and could not be asked for.
        auto screen = run.screen();
        run.advance(0.1);
        if (c.forward) {
            run.harness.settle();
            EXPECT_EQ(run.harness.topIdentifier(), "receipt");
            ASSERT_NE(std::dynamic_pointer_cast<brivant::NetworkUploadStepResult>(screen->bvResult()), nullptr);
            continue;
        }
        auto alert = run.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), brivant::localizations::alert::errorTitle());
        EXPECT_FALSE(screen->isLoading());
        EXPECT_TRUE(screen->loadingError().has_value());
        run.harness.settle();
        EXPECT_TRUE(alert->simulateTap(brivant::localizations::alert::okTitle()));
        run.harness.settle();
        // OK leads back to the step before the upload. Nothing is stored, neither on the screen
        // nor in the session, so a later step cannot take the failed upload for a finished one.
        EXPECT_EQ(run.harness.topIdentifier(), "intro");
        EXPECT_EQ(screen->bvResult(), nullptr);
        EXPECT_FALSE(run.harness.session()->fetchValue("upload").hasValue());
    }
}

TEST(NetworkEndToEnd, OfflineTheQueueKeepsTheUploadAndOKGoesOnWithTheQueuedFiles) {
    UploadRun run(stepstest::FixtureApp::Setup{
        .harness = {}, .uploadQueueOnline = false, .asyncServices = {}, .beforeBuild = {}});
    ASSERT_TRUE(run.start());
    // No request reaches the server in this run, as the zero below shows, so what is awaited here
    // is the app's own word that the upload was queued.
    ASSERT_TRUE(run.app.pumpUntilAnswers(1));
    EXPECT_EQ(run.app.server().requestCount(), 0u);
    run.advance(1.9);
    EXPECT_EQ(run.alert(), nullptr);
    run.advance(0.1);
    auto alert = run.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), brivant::localizations::networkStep::enqueuedTitle());
    EXPECT_EQ(alert->message(), brivant::localizations::networkStep::enqueuedMessage());
    run.harness.settle();
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "network-upload-queued");

    auto screen = run.screen();
    EXPECT_TRUE(alert->simulateTap(brivant::localizations::alert::okTitle()));
    run.harness.settle();
    EXPECT_EQ(run.harness.topIdentifier(), "receipt");
    auto queued = std::dynamic_pointer_cast<brivant::NetworkUploadStepEnqueuedResult>(screen->bvResult());
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->identifier(), "upload");
    EXPECT_EQ(queued->fileIdentifiers(), (std::vector<std::string>{"jpg"}));
    // The workflow has gone on, but the upload stays in the queue as its one item.
    EXPECT_EQ(run.app.uploadQueue->queueItems().size(), 1u);
}

namespace {

// Searches depth first, testing a subview before its own subviews. The view passed in is not
// itself a candidate, and a tree without a text field gives null.
std::shared_ptr<ui::TextField> firstTextField(const ui::View& view) {
    for (const auto& subview : view.subviews()) {
        if (auto field = std::dynamic_pointer_cast<ui::TextField>(subview)) {
            return field;
        }
        if (auto inner = firstTextField(*subview)) {
            return inner;
        }
    }
    return nullptr;
}

} // namespace

// A server that checks its types refuses 4.0 for a count: typed whole numbers, of an integer and of a decimal
// question, are sent without a fraction.
TEST(NetworkEndToEnd, TypedWholeNumbersAreSentWithoutAFraction) {
    UploadRun run;
    run.app.server().route("POST", "/crew", uploadAnswer(R"({"response": {}})"));
    ASSERT_TRUE(run.app.run("crew"));
    // The pairs stand in the workflow's order: continuing from crew must lead to depth, and
    // continuing from depth starts the upload.
    for (const auto& [question, typed] : {std::pair{"crew", "4"}, std::pair{"depth", "30"}}) {
        ASSERT_EQ(run.harness.topIdentifier(), question);
        auto field = firstTextField(*run.harness.top<ui::ViewController>()->view());
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(run.harness.typeText(*field, typed));
        ASSERT_TRUE(run.harness.tapContinue());
    }
    ASSERT_TRUE(run.app.pumpUntilAnswers(1));
    auto body = fnd::Json::parse(fnd::stringFromData(run.app.server().requests().back().body));
    const auto& payload = body["payload"];
    // 4 and 4.0 compare equal as JSON numbers, so the kind of number is checked apart from its
    // value.
    EXPECT_TRUE(payload["crew"].is_number_integer()) << payload.dump();
    EXPECT_EQ(payload["crew"], 4);
    EXPECT_TRUE(payload["depth"].is_number_integer()) << payload.dump();
    EXPECT_EQ(payload["depth"], 30);
    EXPECT_EQ(payload.size(), 2u);
}
