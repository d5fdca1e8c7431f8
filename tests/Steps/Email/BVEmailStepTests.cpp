/*
 * Exercises the e-mail step from its JSON definition to the mail composer it presents. The early
 * tests build a step or a label directly and check the values; the fixture tests run a two-step
 * workflow, press the button and look at the composer or alert that follows; the last test does
 * the same with a fixture app and a recorded video. Whether mail can be sent is static state of
 * the composer class, so tests that need a composer hold a scope object that sets an outbox and
 * clears it again. Presentation is asynchronous, so the main queue must be pumped after a press
 * before anything is read.
 */
#include "Configuration/Localizations.h"
#include "Session/FileLoading.h"
#include "Session/FileResult.h"
#include "Session/SessionFakes.h"
#include "Steps/Email/BVEmailStep.h"
#include "Steps/Email/BVEmailStepViewController.h"
#include "Steps/Shared/VideoFixtures.h"
#include "Steps/StepsTestSupport.h"
#include "mail/MailComposeViewController.h"
#include "support/TempDirectory.h"
#include "ui/AlertController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVEmailStep;
using brivant::BVEmailStepViewController;

namespace {

namespace fs = std::filesystem;

// Takes the step context from the caller, because the subject is derived from it and has to vary
// between cases. A failed parse or build is recorded as a test failure and returned as null, so
// callers assert on the pointer before using it. The closing cast also gives null, with nothing
// recorded, if the built step is of another type.
std::shared_ptr<BVEmailStep> buildEmailStep(const std::string& json, brivant::StepContext context,
                                            const std::shared_ptr<brivant::StepServices>& services) {
    brivant::testing::FakeImageLoadingService images;
    auto session = stepstest::freshSession();
    auto data = brivant::StepData::parse(fnd::Json::parse(json), images, session);
    if (!data) {
        ADD_FAILURE() << "the definition does not read: " << json;
        return nullptr;
    }
    // The session used for parsing also goes into the step info, so the definition and the built
    // step share one session. The context is moved from here and must not be read afterwards.
    auto built = BVEmailStep::build(brivant::StepInfo{*data, std::move(context), session}, services);
    if (!built) {
        ADD_FAILURE() << "the step does not build";
        return nullptr;
    }
    return std::dynamic_pointer_cast<BVEmailStep>(*built);
}

// The device can send mail while one lives: sent messages go to a fresh outbox.
struct MailOutboxScope {
    // Members are destroyed after the destructor body has run, so the outbox setting is cleared
    // before its directory goes away.
    testsupport::TempDirectory directory;
    MailOutboxScope() { mail::MailComposeViewController::setOutbox(mail::MailOutbox{directory.path() / "Outbox"}); }
    // No outbox is the state in which the device counts as unable to send mail. Leaving one set
    // would leak into whichever test runs next in the process.
    ~MailOutboxScope() { mail::MailComposeViewController::setOutbox(std::nullopt); }
    // A copy's destructor would clear the static outbox while the first scope still relies on it.
    MailOutboxScope(const MailOutboxScope&) = delete;
    MailOutboxScope& operator=(const MailOutboxScope&) = delete;
};

} // namespace

TEST(BVEmailStep, BuildsTheSubjectFromTheContextAndKeepsTheRecipientAsATemplate) {
    auto services = stepstest::servicesWith({{"Please confirm", "Bitte bestätigen"}});
    struct Case {
        std::optional<std::string> app, workflow;
        std::string subject;
    };
    // The separator appears only between two present names: "Clinic" and "Intake" give "Clinic -
    // Intake", while one name alone stands without a dash. With neither, the subject is an empty
    // string rather than absent.
    for (const auto& c : std::vector<Case>{{"Clinic", "Intake", "Clinic - Intake"},
                                           {"Clinic", std::nullopt, "Clinic"},
                                           {std::nullopt, "Intake", "Intake"},
                                           {std::nullopt, std::nullopt, ""}}) {
        auto step =
            buildEmailStep(R"({"type": "email", "identifier": "send", "uuid": "u", "text": "Please confirm",
                                       "sendTo": "{contact.email}", "requestPropertyIdentifiers": ["a.answer", "b.pdf"]})",
                           brivant::StepContext{c.app, c.workflow, brivant::Theme::current(), std::nullopt}, services);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->subject(), c.subject);
        EXPECT_EQ(step->body(), "Bitte bestätigen");
        // The text above is translated during the build, but the placeholder in the recipient
        // stays as written, because it is filled in from the session when the button is pressed.
        EXPECT_EQ(step->sendTo(), "{contact.email}");
        EXPECT_EQ(step->requestPropertyIdentifiers(), (std::vector<std::string>{"a.answer", "b.pdf"}));
        EXPECT_EQ(step->title(), std::nullopt);
    }

    // Each value here has the wrong JSON type: a number for the text, an array for the recipient
    // and a list with a number in it. The step still builds, with those fields treated as absent.
    auto odd = stepstest::buildCoreStep<BVEmailStep>(brivant::CoreStepType::email, R"({"type": "email",
        "identifier": "send", "uuid": "u", "text": 4, "sendTo": ["x"], "requestPropertyIdentifiers": ["a", 3]})",
                                                     services, stepstest::freshSession());
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->body(), std::nullopt);
    EXPECT_EQ(odd->sendTo(), std::nullopt);
    // One entry that is not a string discards the whole list, so the valid "a" is not kept either.
    EXPECT_TRUE(odd->requestPropertyIdentifiers().empty());
    EXPECT_EQ(odd->imageURL(), std::nullopt);
}

TEST(BVEmailStep, BodyLabelsReadAsWords) {
    // The rows pin the label rules. Underscores, dots and inner capitals separate words, and each
    // word gets a capital. The part "answer" is dropped at the end and in the middle, so
    // "visit.answer.reason" becomes "Visit Reason". A repeated part is shown once, so "name.name"
    // becomes "Name".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"first_name.answer", "First Name"},
        {"contactDetails.emailAddress", "Contact Details Email Address"},
        {"name.name", "Name"},
        {"visit.answer.reason", "Visit Reason"},
        {"plain", "Plain"},
    };
    for (const auto& [entry, label] : cases) {
        EXPECT_EQ(brivant::emailAnswerLabel(entry), label) << entry;
    }
}

namespace {

// An e-mail step, then a completion step, on a session seeded with a first name and three files of an earlier
// step: a PDF, a picture recorded as HEIF (a PNG on disk) and one whose file is gone.
class EmailScreen : public ::testing::Test {
protected:
    // Declaration order matters: the harness comes after the outbox and the files, so it is
    // destroyed first, while both still exist.
    MailOutboxScope outbox;
    testsupport::TempDirectory files;
    testsupport::WorkflowHarness harness;
    // The content is never parsed as a PDF; the tests only need known bytes to compare with the
    // attachment.
    fnd::Data pdf = fnd::dataFromString("%PDF-1.4 a scanned form");

    void SetUp() override {
        auto& session = *harness.options().session;
        // A request path is a provider's identifier followed by a key, so "first_name.answer"
        // finds "Ada" and "contact.email" finds the desk address.
        session.appendSessionValues({{"first_name", fnd::Any::Map{{"answer", std::string("Ada")}}},
                                     {"contact", fnd::Any::Map{{"email", std::string("desk@clinic.example")}}}});
        // Only two of the three files registered below are created; "gone.png" is left out on
        // purpose. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(fnd::FileManager::defaultManager()->createFile(files.path() / "form.pdf", pdf));
        ASSERT_TRUE(fnd::FileManager::defaultManager()->createFile(files.path() / "photo.heic",
                                                                   fnd::dataFromString(stepstest::twoBandPng(8, 6))));
        // The last field of each entry is the key that request paths use: "scan.pdf" means the
        // entry "pdf" of the provider "scan", whatever the file on disk is called.
        session.appendProvider(std::make_shared<testsupport::FilesResult>(
            "scan", std::vector<brivant::FileInformation>{{url("form.pdf"), "application/pdf", "pdf"},
                                                          {url("photo.heic"), "image/heif", "heic"},
                                                          {url("gone.png"), "image/png", "png"}}));
    }

    fnd::URL url(const std::string& name) const { return fnd::URL::fileURLWithPath((files.path() / name).string()); }

    // The fields are pasted straight after the uuid, so the argument must be empty or begin with a
    // comma to keep the JSON valid.
    bool start(const std::string& emailFields) {
        return harness.start(R"({"id": 1, "identifier": "intake", "name": "Intake", "steps": [
            {"type": "email", "identifier": "send", "uuid": "e1")" +
                             emailFields + R"(},
            {"type": "completion", "identifier": "after", "uuid": "e2", "title": "Done"}]})");
    }
    std::shared_ptr<BVEmailStepViewController> screen() const { return harness.top<BVEmailStepViewController>(); }
    // Null both when nothing is presented and when the presented controller is something else,
    // such as an alert. The tests use this to tell an alert from a composer.
    std::shared_ptr<mail::MailComposeViewController> composer() const {
        return std::dynamic_pointer_cast<mail::MailComposeViewController>(harness.runner->presentedViewController());
    }
    // Presses the e-mail button and waits for the composer or an alert.
    bool press() {
        if (!harness.tapContinue()) {
            return false;
        }
        // Accepts any presented controller, so one left over from an earlier press would end the
        // wait at once. Tests that press again first dismiss what is showing. The result is false
        // if nothing appears within 20 seconds.
        bool shown = dispatch::runMainUntil([&] { return harness.runner->presentedViewController() != nullptr; },
                                            std::chrono::seconds(20));
        harness.settle();
        return shown;
    }
};

} // namespace

TEST_F(EmailScreen, WithoutRequestedPathsTheComposerHoldsTheSubjectOnly) {
    ASSERT_TRUE(start(""));
    // The definition has no text, so the label falls back to the localized instructions.
    EXPECT_EQ(screen()->bodyLabel()->text(), brivant::localizations::email::instructions());
    EXPECT_FALSE(screen()->navigationFooterView()->isHidden());
    ASSERT_TRUE(press());
    auto mail = composer();
    ASSERT_NE(mail, nullptr);
    // The second half is the workflow's name "Intake", not its identifier "intake".
    EXPECT_EQ(mail->subject(), "App - Intake");
    EXPECT_TRUE(mail->toRecipients().empty());
    EXPECT_EQ(mail->messageBody(), "");
    EXPECT_TRUE(mail->attachments().empty());
}

TEST_F(EmailScreen, TextsBecomeBodyLinesAndFilesAttachmentsNamedByTheirEntry) {
    // The five paths cover three outcomes: one text, two files and two that lead nowhere.
    // "scan.none" names an unknown entry and "missing.pdf" an unknown provider; both are left out
    // without an alert, unlike a known file that cannot be read.
    ASSERT_TRUE(start(R"(, "requestPropertyIdentifiers": ["first_name.answer", "scan.pdf", "scan.heic", "scan.none",
                         "missing.pdf"])"));
    ASSERT_TRUE(press());
    auto mail = composer();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->messageBody(), "First Name: Ada");
    EXPECT_FALSE(mail->isBodyHTML());
    ASSERT_EQ(mail->attachments().size(), 2u);
    // The attachment takes its name from the request path, not from "form.pdf" on disk.
    EXPECT_EQ(mail->attachments()[0].fileName, "scan.pdf");
    EXPECT_EQ(mail->attachments()[0].mimeType, "application/pdf");
    EXPECT_EQ(mail->attachments()[0].data, pdf);
    EXPECT_EQ(mail->attachments()[1].fileName, "scan.heic");
    EXPECT_EQ(mail->attachments()[1].mimeType, "image/heif");
    // The expected bytes come from the loader itself. Equality alone would not show that a
    // conversion took place, so the marker check below proves that the PNG on disk came back as a
    // JPEG.
    const auto jpeg = brivant::load(*fnd::FileManager::defaultManager(),
                                    brivant::FileInformation{url("photo.heic"), "image/heif", "heic"});
    ASSERT_TRUE(jpeg && jpeg->size() > 2);
    // A JPEG starts with the bytes FF D8. The size check before this makes both index accesses
    // valid.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    EXPECT_EQ(mail->attachments()[1].data, *jpeg);
}

TEST_F(EmailScreen, AnUnreadableFileOrADeviceWithoutMailShowsAnAlertAndNoComposer) {
    // The missing file stands between two readable ones, so the test also shows that a single
    // unreadable file holds back the whole mail instead of sending the rest.
    ASSERT_TRUE(start(R"(, "requestPropertyIdentifiers": ["scan.pdf", "scan.png", "scan.heic"])"));
    ASSERT_TRUE(press());
    EXPECT_EQ(composer(), nullptr);
    ASSERT_NE(harness.alert(), nullptr);
    EXPECT_EQ(harness.alert()->message(),
              fnd::Error(std::string(fnd::URLError::domain), fnd::URLError::cannotOpenFile).localizedDescription());
    // The alert has to go before the next press, whose wait would otherwise be satisfied by this
    // old alert.
    ASSERT_TRUE(harness.answerAlert(brivant::localizations::alert::okTitle()));
    EXPECT_TRUE(screen()->navigationFooterView()->primaryButton()->isEnabled()) << "the screen is idle again";

    // With every file readable, the device's missing mail account is what stops it.
    ASSERT_TRUE(fnd::FileManager::defaultManager()->createFile(files.path() / "gone.png", pdf));
    // Overrides the fixture's outbox for the rest of the test; the scope's destructor later sets
    // the same empty value.
    mail::MailComposeViewController::setOutbox(std::nullopt);
    ASSERT_TRUE(press());
    EXPECT_EQ(composer(), nullptr);
    ASSERT_NE(harness.alert(), nullptr);
    EXPECT_EQ(harness.alert()->message(), brivant::localizations::email::notConfiguredError());
}

TEST_F(EmailScreen, TheRecipientIsResolvedWhenTheButtonIsPressed) {
    ASSERT_TRUE(start(R"(, "sendTo": "{contact.email}")"));
    // Changed after the screen is up but before the press. A recipient resolved at the start would
    // still be the desk address.
    harness.session()->appendSessionValues({{"contact", fnd::Any::Map{{"email", std::string("ada@clinic.example")}}}});
    ASSERT_TRUE(press());
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->toRecipients(), std::vector<std::string>{"ada@clinic.example"});
    // Clears the presented composer so that the next press waits for a new one.
    composer()->simulateCancel();
    harness.settle();

    // A placeholder that resolves to an empty string gives an empty recipient list, not a list
    // holding one empty address.
    harness.session()->appendSessionValues({{"contact", fnd::Any::Map{{"email", std::string()}}}});
    ASSERT_TRUE(press());
    ASSERT_NE(composer(), nullptr);
    EXPECT_TRUE(composer()->toRecipients().empty());
}

TEST_F(EmailScreen, OnlyASentMailGoesForwardOnceTheComposerIsGoneAndNothingIsStored) {
    // None of these endings counts as sent, so each must leave the workflow on the e-mail step
    // with the composer gone. That also lets the loop press the button again on the same screen.
    const std::vector<std::pair<const char*, std::function<void(mail::MailComposeViewController&)>>> endings = {
        {"cancelled", [](auto& mail) { mail.simulateCancel(); }},
        {"saved", [](auto& mail) { mail.simulateSave(); }},
        {"failed", [](auto& mail) { mail.simulateFailure(); }},
    };
    ASSERT_TRUE(start(""));
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(press());
        ASSERT_NE(composer(), nullptr);
        end(*composer());
        harness.settle();
        EXPECT_EQ(composer(), nullptr);
        EXPECT_EQ(harness.topIdentifier(), "send");
    }
    ASSERT_TRUE(press());
    composer()->simulateSend();
    EXPECT_EQ(harness.topIdentifier(), "send") << "not before the composer is dismissed";
    // Two rounds are run because the move to the next step begins only after the composer's
    // dismissal has finished.
    harness.settle();
    harness.settle();
    EXPECT_EQ(composer(), nullptr);
    EXPECT_EQ(harness.topIdentifier(), "after");
    // Sending leaves no result under the step's identifier, so later steps cannot refer to one.
    EXPECT_EQ(harness.session()->provider("send"), nullptr);
}

// The intake of fixtures/email.json as the app runs it: a first name and a greeting recorded on the device (a
// Matroska clip, kept outside the app's container) reach the composer as a body line and an MPEG-4 attachment.
TEST(EmailEndToEnd, TheButtonConvertsTheRecordedVideoAndASentMailMovesOnWithoutTheServer) {
    MailOutboxScope outbox;
    stepstest::FixtureApp app("email");
    testsupport::TempDirectory recordings;
    // The name says QuickTime and the result registered below says MP4, while the content is
    // Matroska, so neither label describes the real format.
    const auto clip = recordings.path() / "greeting.mov";
    stepstest::writeRecordedClip(clip);
    app.seed({{"first_name", fnd::Any::Map{{"answer", std::string("Ada")}}},
              {"clinic", fnd::Any::Map{{"address", std::string("desk@clinic.example")}}}});
    // The entry key "mp4" together with the identifier "greeting" gives the attachment name
    // "greeting.mp4" checked below.
    app.root->appendProvider(
        brivant::FileResult::create("greeting", "mp4", fnd::URL::fileURLWithPath(clip.string()), "video/mp4"));
    ASSERT_TRUE(app.run("intake"));
    app.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "email-instructions");

    ASSERT_TRUE(app.harness.tapContinue());
    // The composer appears only after the clip has been converted, so the queue is pumped until
    // then.
    ASSERT_TRUE(app.pumpUntil([&] { return app.harness.runner->presentedViewController() != nullptr; }));
    app.harness.settle();
    auto mail =
        std::dynamic_pointer_cast<mail::MailComposeViewController>(app.harness.runner->presentedViewController());
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->subject(), "Clinic - Intake");
    EXPECT_EQ(mail->toRecipients(), std::vector<std::string>{"desk@clinic.example"});
    EXPECT_EQ(mail->messageBody(), "First Name: Ada");
    ASSERT_EQ(mail->attachments().size(), 1u);
    EXPECT_EQ(mail->attachments()[0].fileName, "greeting.mp4");
    EXPECT_EQ(mail->attachments()[0].mimeType, "video/mp4");
    EXPECT_TRUE(stepstest::isMpeg4(mail->attachments()[0].data));
    // The file at the original path now holds the same bytes as the attachment, so the recording
    // itself was replaced by the converted version.
    EXPECT_EQ(fnd::FileManager::defaultManager()->contents(clip), mail->attachments()[0].data) << "converted in place";

    mail->simulateSend();
    app.harness.settle();
    app.harness.settle();
    EXPECT_EQ(app.harness.topIdentifier(), "sent");
    EXPECT_EQ(app.harness.session()->provider("send"), nullptr);
    EXPECT_EQ(app.server().requestCount(), 0u);
    // The sent mail leaves exactly one entry in the outbox directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(outbox.directory.path() / "Outbox"), fs::directory_iterator()), 1);
}
