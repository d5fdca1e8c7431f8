/*
 * Tests the PDF viewing step, from its JSON description to the screen a reader works with. The
 * first two tests build steps and app options directly; the others go through PdfRun, which runs a
 * fixture workflow against a loopback server and pumps until the screen has settled. Routes and
 * the offered apps have to be set before the workflow runs, since the download begins without any
 * further action. What happened is then read from the view's document, the alert, the copies in
 * the temporary directory, the server's request count and the worker processes.
 */
#include "Configuration/Localizations.h"
#include "Network/PDFTasks.h"
#include "Steps/PDF/BVPDFStep.h"
#include "Steps/PDF/BVPDFStepViewController.h"
#include "Steps/PDF/PDFAppOptionTitle.h"
#include "Steps/PDF/PdfAppsService.h"
#include "Steps/StepsTestSupport.h"
#include "platform/pdf/PdfFixtures.h"
#include "support/SourceTree.h"
#include "ui/AlertController.h"
#include "ui/Device.h"
#include "ui/PopoverPresentationController.h"
#include "ui/TouchDelivery.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVPDFStep;
using brivant::BVPDFStepViewController;
using brivant::PDFExternalApp;
using brivant::PDFInApp;

TEST(BVPDFStep, ThePDFURLIsTextKeptAsWritten) {
    struct Case {
        const char* pdfURL; // the JSON value, none for an absent key
        std::optional<std::string> expected;
    };
    // Empty text is still text, so it builds a step with an empty pdfURL; the number 4 and an
    // absent key both fail the build.
    const Case cases[] = {
        {R"("/files/terms.pdf")", "/files/terms.pdf"}, {R"("")", ""}, {"4", std::nullopt}, {nullptr, std::nullopt}};
    auto session = stepstest::freshSession();
    auto services = stepstest::servicesWith({});
    brivant::testing::FakeImageLoadingService images;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdfURL ? c.pdfURL : "absent");
        // The object is left open so that a case can add its member before the closing brace comes
        // with the parse. The first case ends in "uuid": "u", "pdfURL": "/files/terms.pdf"}.
        std::string json = R"({"type": "pdfViewer", "identifier": "terms", "uuid": "u")";
        if (c.pdfURL) {
            json += std::string(R"(, "pdfURL": )") + c.pdfURL;
        }
        // The common step data parses in all four cases, even without a usable pdfURL; it is the
        // build after it that refuses the address.
        auto data = brivant::StepData::parse(fnd::Json::parse(json + "}"), images, session);
        ASSERT_TRUE(data.has_value());
        auto built = BVPDFStep::build(
            brivant::StepInfo{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                              session},
            services);
        // Success has to agree with the table before either branch is taken, so that error() is
        // read from a failed build and the step from a good one.
        ASSERT_EQ(built.has_value(), c.expected.has_value());
        if (!built) {
            EXPECT_EQ(built.error().localizedDescription(),
                      brivant::ParseError::invalidStepData("Invalid PDF URL").description());
            continue;
        }
        auto step = std::dynamic_pointer_cast<BVPDFStep>(*built);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->pdfURL(), c.expected);
        EXPECT_EQ(step->title(), std::nullopt);
        EXPECT_EQ(step->text(), std::nullopt);
        // Compares pointers: the step holds the very session it was built with.
        EXPECT_EQ(step->session(), session);
    }
}

TEST(PDFAppOption, EqualityAndTitles) {
    brivant::PDFAppOption files = PDFExternalApp{"a", "A"};
    // The extra parentheses are for the preprocessor, which would otherwise split the macro's
    // arguments at the comma inside the braces. PDFInApp{} has no comma and goes without them.
    EXPECT_EQ(files, (brivant::PDFAppOption{PDFExternalApp{"a", "A"}}));
    // The same id under another title is another option: the title takes part in the comparison.
    EXPECT_NE(files, (brivant::PDFAppOption{PDFExternalApp{"a", "B"}}));
    EXPECT_NE(files, (brivant::PDFAppOption{PDFInApp{}}));
    EXPECT_EQ(brivant::PDFAppOption{PDFInApp{}}, brivant::PDFAppOption{PDFInApp{}});
    EXPECT_EQ(brivant::title(PDFExternalApp{"viewer", "Viewer"}), "Viewer");
    EXPECT_EQ(brivant::title(PDFInApp{}), brivant::localizations::pdfStep::inAppName());
}

namespace {

using pdffixtures::numberedTermsPages;

// The content type stays application/pdf whatever the status or the bytes, so that a 404 or an
// unreadable file differs from a good answer in nothing else.
testsupport::LoopbackResponse pdfAnswer(const fnd::Data& data, int status = 200) {
    return testsupport::LoopbackResponse{status, {{"Content-Type", "application/pdf"}}, fnd::stringFromData(data)};
}

// The read workflow of fixtures/pdf.json with a stored token, the step's document served by the loopback server.
struct PdfRun {
    // Declared before app, whose initialiser puts this pointer in the service list: members are
    // built in the order of their declaration, and further down it would be read before it is set.
    std::shared_ptr<stepstest::PdfAppsService> apps = std::make_shared<stepstest::PdfAppsService>();
    stepstest::FixtureApp app;
    // An alias into app; a copied PdfRun would still refer to the harness of the one it was copied
    // from.
    testsupport::WorkflowHarness& harness = app.harness;

    // The parameter harness hides the member of that name, so it is the caller's options that are
    // moved into the setup. With withApps false the service is not registered, and apps neither
    // lists nor opens anything.
    explicit PdfRun(bool withApps = false, testsupport::WorkflowHarness::Options harness = {})
        : app("pdf", stepstest::FixtureApp::Setup{
                         .harness = std::move(harness),
                         .uploadQueueOnline = std::nullopt,
                         .asyncServices = withApps ? std::vector<std::shared_ptr<brivant::AsyncTaskService>>{apps}
                                                   : std::vector<std::shared_ptr<brivant::AsyncTaskService>>{},
                         .beforeBuild = {}}) {
        app.setToken("reader-token");
    }

    // May be null, which alert() and settled() check for.
    std::shared_ptr<BVPDFStepViewController> screen() const { return harness.top<BVPDFStepViewController>(); }
    // Looks at what the PDF screen itself presents; with no screen, or with something other than
    // an alert presented, it gives null.
    std::shared_ptr<ui::AlertController> alert() const {
        auto shown = screen();
        return shown ? std::dynamic_pointer_cast<ui::AlertController>(shown->presentedViewController()) : nullptr;
    }
    // Needs the PDF step on top, as screen() is dereferenced here without a check: call it after
    // settled().
    bool primaryEnabled() const { return screen()->navigationFooterView()->config().primaryButton.isEnabled; }
    // Until a document shows, an alert is up or the reopen state is there.
    bool settled() {
        // A document counts only once the loading view is hidden as well. The spinner alone is no
        // hindrance to settling: after a 404 the wait ends through the alert while the loading
        // view still shows.
        return app.pumpUntil([&] {
            auto shown = screen();
            if (!shown) {
                return false;
            }
            bool shows = shown->pdfView()->document() && shown->loadingView()->isHidden();
            bool reopens = !shown->loadingView()->actionButton()->isHidden();
            return shows || reopens || alert() != nullptr;
        });
    }
    // The order of a directory listing is unspecified, so compare the result as a list only where
    // at most one copy is expected, as the tests here do.
    std::vector<std::filesystem::path> copies() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(app.container.manager()->temporaryDirectory())) {
            if (entry.path().extension() == ".pdf") {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

} // namespace

TEST(PdfViewerEndToEnd, TheServersDocumentShowsWithItsThumbnailsAndNextMovesOnWithNothingStored) {
    PdfRun run;
    // The route must be there before the run, which asks for the document as soon as the step
    // shows.
    run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(numberedTermsPages(3)));
    ASSERT_TRUE(run.app.run("read"));
    ASSERT_TRUE(run.settled());
    auto screen = run.screen();
    ASSERT_NE(screen->pdfView()->document(), nullptr);
    EXPECT_EQ(screen->pdfView()->document()->pageCount(), 3);
    EXPECT_FALSE(screen->pdfThumbnailView()->isHidden());
    EXPECT_TRUE(screen->loadingView()->isHidden());
    EXPECT_TRUE(run.primaryEnabled());
    auto request = run.app.server().requests().back();
    EXPECT_EQ(request.header("Accept"), "application/pdf");
    // PdfRun has stored a token, so this shows that the download leaves it out, not that there was
    // none to send.
    EXPECT_FALSE(request.hasHeader("Authorization"));
    ASSERT_EQ(run.copies().size(), 1u);
    // The mask keeps the nine read, write and execute bits. The copy must then be exactly 0600:
    // its owner may read and write it, group and others get nothing.
    EXPECT_EQ(std::filesystem::status(run.copies()[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    run.harness.settle();
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "pdf-three-pages");

    // Leaving and coming back reads the copy.
    ASSERT_TRUE(run.harness.tapContinue());
    EXPECT_EQ(run.harness.topIdentifier(), "after");
    ASSERT_TRUE(run.harness.tapBack());
    ASSERT_TRUE(run.settled());
    EXPECT_EQ(run.screen()->pdfView()->document()->pageCount(), 3);
    // The server counts over the whole run, so a second download on coming back would make this 2.
    EXPECT_EQ(run.app.server().requestCount(), 1u);
    // The first tap leaves the PDF step again, the second leaves "after" and so ends the workflow.
    ASSERT_TRUE(run.harness.tapContinue());
    ASSERT_TRUE(run.harness.tapContinue());
    ASSERT_TRUE(run.harness.finishReason().has_value());
    EXPECT_EQ(run.harness.finishReason()->kind(), brivant::WorkflowFinishReason::Kind::completed);
    EXPECT_FALSE(run.harness.session()->fetchValue("terms").hasValue());
}

namespace {

// A sampled function of 132 million samples in a file of a few hundred bytes: the reader's memory limit ends it.
fnd::Data pastTheReadersLimits() {
    // The function asks for 12000 x 11000 = 132,000,000 samples of 8 bits, about 132 million bytes
    // once laid out, from a stream of 4 bytes. The /Length values have to match their streams when
    // these are edited: "/Sh0 sh" is 7 bytes, "@@@@" is 4. No cross-reference table is written, so
    // there are no byte offsets to keep up to date.
    std::string text = "%PDF-1.7\n"
                       "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                       "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                       "/Resources << /Shading << /Sh0 5 0 R >> >> >> endobj\n"
                       "4 0 obj << /Length 7 >> stream\n/Sh0 sh\nendstream endobj\n"
                       "5 0 obj << /ShadingType 1 /ColorSpace /DeviceGray /Function 6 0 R >> endobj\n"
                       "6 0 obj << /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [12000 11000] "
                       "/BitsPerSample 8 /Length 4 >> stream\n@@@@\nendstream endobj\n"
                       "trailer << /Root 1 0 R >>\n%%EOF\n";
    return fnd::Data(text.begin(), text.end());
}

} // namespace

TEST(PdfViewerEndToEnd, AOnePageDocumentHasNoThumbnailsAndFailuresLeaveTheSpinnerAndKeepNothing) {
    struct Case {
        const char* name;
        testsupport::LoopbackResponse answer;
        std::optional<std::string> message; // of the alert; none for a shown document
    };
    // Two kinds of failure are told apart by the message. The 404 has none, though it does bring
    // up an alert: its nullopt selects the spinner checks below. The last two arrive with status
    // 200 but cannot be read as a PDF, and their alert's text is checked.
    const Case cases[] = {
        {"one page", pdfAnswer(numberedTermsPages(1)), std::nullopt},
        {"not found", pdfAnswer(fnd::Data{}, 404), std::nullopt},
        {"not a PDF", testsupport::LoopbackResponse{200, {{"Content-Type", "text/html"}}, "<html>hi</html>"},
         brivant::localizations::pdfStep::generalError()},
        {"past the reader's limits", pdfAnswer(pastTheReadersLimits()),
         brivant::localizations::pdfStep::generalError()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfRun run;
        run.app.server().route("GET", "/files/terms.pdf", c.answer);
        ASSERT_TRUE(run.app.run("read"));
        ASSERT_TRUE(run.settled());
        auto screen = run.screen();
        // Chosen by name, because the 404 has no message either.
        if (std::string(c.name) == "one page") {
            ASSERT_NE(screen->pdfView()->document(), nullptr);
            EXPECT_TRUE(screen->pdfThumbnailView()->isHidden());
            EXPECT_EQ(run.copies().size(), 1u);
            continue;
        }
        auto alert = run.alert();
        ASSERT_NE(alert, nullptr);
        // After a failed download the loading view is still there, spinning behind the alert. The
        // two unreadable files are checked by the message instead.
        if (c.message) {
            EXPECT_EQ(alert->message(), *c.message);
        } else {
            EXPECT_FALSE(screen->loadingView()->isHidden());
            EXPECT_TRUE(screen->loadingView()->activityIndicator()->isAnimating());
        }
        // Holds for all three failures: there is nothing to move on from, and no PDF file is left
        // in the temporary directory for a later visit to pick up.
        EXPECT_FALSE(run.primaryEnabled());
        EXPECT_TRUE(run.copies().empty());
    }
}

TEST(PdfViewerEndToEnd, AnUnresolvableAddressShowsItsAlertAtOnceWithoutASpinner) {
    PdfRun run;
    ASSERT_TRUE(run.app.run("unreachable"));
    // Nothing is pumped in between: the alert has to be up already when run returns. The request
    // count of 0 below shows that no download was tried.
    auto alert = run.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), brivant::localizations::pdfStep::invalidUrlError());
    EXPECT_TRUE(run.screen()->loadingView()->isHidden());
    EXPECT_EQ(run.app.server().requestCount(), 0u);
}

TEST(PdfViewerEndToEnd, CopiesAreKeptPerStepAndAddressAndStayInTheTemporaryDirectory) {
    PdfRun run;
    run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(numberedTermsPages(2)));
    ASSERT_TRUE(run.app.run("read"));
    ASSERT_TRUE(run.settled());
    auto screen = run.screen();
    auto temporary = run.app.container.manager()->temporaryDirectory();
    // Asking for a path downloads nothing. This is the address the step has just loaded, so the
    // path has to be that of the one copy on disk.
    auto first = screen->temporaryFilePath(*fnd::URL::parse(run.app.server().url("/files/terms.pdf")));
    // The query is part of what tells copies apart: the same path with ?v=2 gets another file, so
    // that one version does not show in place of the other. The host counts in the same way on the
    // next line.
    auto variant = screen->temporaryFilePath(*fnd::URL::parse(run.app.server().url("/files/terms.pdf?v=2")));
    auto otherHost = screen->temporaryFilePath(*fnd::URL::parse("https://elsewhere.test/files/terms.pdf"));
    EXPECT_EQ(run.copies(), std::vector<std::filesystem::path>{first});
    EXPECT_NE(first, variant);
    EXPECT_NE(first, otherHost);
    // Identifiers with separators test that the name is made into a single file name. Appended as
    // plain path text, "../x" would leave the temporary directory and "a/b" would land in a
    // subdirectory.
    for (const char* identifier : {"../x", "a/b"}) {
        auto step = std::make_shared<BVPDFStep>(identifier, "files/terms.pdf", run.app.root,
                                                run.app.configuration->workflows.front()->dependencies().services,
                                                brivant::Theme::current());
        BVPDFStepViewController other(step);
        // The address is the one behind first, so the path can differ only through the identifier.
        auto path = other.temporaryFilePath(*fnd::URL::parse(run.app.server().url("/files/terms.pdf")));
        EXPECT_EQ(path.parent_path(), temporary) << identifier;
        EXPECT_NE(path, first) << identifier;
    }
}

TEST(PdfViewerEndToEnd, TheOfferedAppsDecideWhereTheDocumentOpens) {
    struct Case {
        const char* name;
        // nullopt makes PdfAppsService fail the list; an empty vector is a list that succeeds with
        // nothing in it.
        std::optional<std::vector<brivant::PDFAppOption>> apps;
        bool opensOutside;
    };
    // In none of these is there a choice to make, so no sheet may come up. An empty list, a failed
    // one and the screen alone all lead to reading here; a single external app gets the document
    // without a question.
    const Case cases[] = {
        {"no apps", std::vector<brivant::PDFAppOption>{}, false},
        {"a failing list", std::nullopt, false},
        {"only the screen", std::vector<brivant::PDFAppOption>{PDFInApp{}}, false},
        {"one other app", std::vector<brivant::PDFAppOption>{PDFExternalApp{"docreader", "Reader"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfRun run(true);
        // Set before the run, as the list is asked for while the document loads.
        run.apps->apps = c.apps;
        run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(numberedTermsPages(3)));
        ASSERT_TRUE(run.app.run("read"));
        ASSERT_TRUE(run.settled());
        auto screen = run.screen();
        EXPECT_EQ(run.alert(), nullptr);
        // PdfAppsService counts a request before it answers, so the failing list gives 1 as well.
        EXPECT_EQ(run.apps->listed, 1);
        if (!c.opensOutside) {
            EXPECT_NE(screen->pdfView()->document(), nullptr);
            EXPECT_TRUE(run.apps->opened.empty());
            continue;
        }
        ASSERT_EQ(run.apps->opened.size(), 1u);
        EXPECT_EQ(run.apps->opened[0].appId, "docreader");
        // The app is given the path of the kept copy, which therefore has to stay on disk after
        // the hand-over.
        EXPECT_EQ(run.apps->opened[0].filePath, run.copies().at(0).string());
        // settled() came back through the reopen state here: no document on this screen, the
        // loading view still visible with its button, and Next enabled all the same.
        EXPECT_EQ(screen->pdfView()->document(), nullptr);
        EXPECT_FALSE(screen->loadingView()->isHidden());
        EXPECT_EQ(screen->loadingView()->titleLabel()->text(), brivant::localizations::pdfStep::reopenTitle());
        EXPECT_TRUE(run.primaryEnabled());
        run.harness.settle();
        run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "pdf-reopen");

        // Reopening reads the copy and hands it over again.
        screen->loadingView()->buttonAction()();
        ASSERT_TRUE(run.app.pumpUntil([&] { return run.apps->opened.size() == 2; }));
        // Two hand-overs from one request: the second did not download the file anew.
        EXPECT_EQ(run.app.server().requestCount(), 1u);
    }
}

TEST(PdfViewerEndToEnd, WithTwoAppsASheetAsksAndCancelOrATouchBesideItsPopoverReadsHere) {
    for (const char* choice : {"Viewer", "in app", "cancel", "beside"}) {
        SCOPED_TRACE(choice);
        // A touch beside the choice needs a popover, so this case alone runs as a tablet; the
        // other three tap an action of the sheet on a phone.
        bool beside = std::string(choice) == "beside";
        // Declared ahead of run and so destroyed after it: the idiom holds from the building of
        // the app until it is gone.
        ui::ScopedDeviceIdiom device(beside ? ui::UserInterfaceIdiom::pad : ui::UserInterfaceIdiom::phone);
        PdfRun run(true);
        run.apps->apps = std::vector<brivant::PDFAppOption>{PDFInApp{}, PDFExternalApp{"viewer", "Viewer"}};
        run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(numberedTermsPages(3)));
        ASSERT_TRUE(run.app.run("read"));
        ASSERT_TRUE(run.settled());
        auto sheet = run.alert();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->preferredStyle(), ui::AlertController::Style::actionSheet);
        EXPECT_EQ(sheet->title(), brivant::localizations::pdfStep::openPDF::title());
        // The two options in the order the service listed them, then cancel: 2 + 1 = 3.
        ASSERT_EQ(sheet->actions().size(), 3u);
        EXPECT_EQ(sheet->actions()[0]->title(), brivant::localizations::pdfStep::inAppName());
        EXPECT_EQ(sheet->actions()[1]->title(), "Viewer");
        EXPECT_EQ(sheet->actions()[2]->style(), ui::AlertAction::Style::cancel);
        run.harness.settle();
        if (beside) {
            ASSERT_NE(sheet->popoverPresentationController(), nullptr);
            ui::TouchDelivery touches{run.harness.window};
            // A point in the corner of the window, outside the popover's card.
            touches.tap({2, 2});
        } else {
            // Actions are tapped by their title, so the case names are turned into the titles
            // shown; "cancel" is what is left after the first two.
            std::string tapped = std::string(choice) == "Viewer"   ? "Viewer"
                                 : std::string(choice) == "in app" ? brivant::localizations::pdfStep::inAppName()
                                                                   : brivant::localizations::alert::cancelTitle();
            ASSERT_TRUE(sheet->simulateTap(tapped));
        }
        run.harness.settle();
        // Either outcome ends the wait, so a choice that leads to the wrong place fails at the
        // count below instead of running out the wait.
        ASSERT_TRUE(run.app.pumpUntil(
            [&] { return run.screen()->pdfView()->document() != nullptr || !run.apps->opened.empty(); }));
        // Where nothing was handed over, the wait can only have ended through the document, which
        // is thus shown here for "in app", "cancel" and "beside".
        EXPECT_EQ(run.apps->opened.size(), std::string(choice) == "Viewer" ? 1u : 0u);
    }
}

// On a tablet the choice is a card pointing at the middle of the step's own screen, where the document will show,
// not at its edge from over the sidebar beside it.
// No control of the screen is what the choice is about: on a tablet its card stands in the middle of the screen,
// with no arrow pointing at an empty point.
TEST(PdfViewerEndToEnd, OnATabletTheDocumentChoiceStandsInTheMiddleOfItsOwnScreenWithoutAnArrow) {
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    testsupport::WorkflowHarness::Options tablet;
    tablet.windowSize = {768, 1024};
    // Beside a sidebar the step's screen is only a part of the window, so their middles differ and
    // a card centred on the window would fail the midX check below.
    tablet.besideSidebar = true;
    for (auto [style, look] :
         {std::pair{ui::UserInterfaceStyle::light, "light"}, std::pair{ui::UserInterfaceStyle::dark, "dark"}}) {
        SCOPED_TRACE(look);
        // The options are taken by value, so tablet is copied and still whole for the second look.
        PdfRun run(true, tablet);
        run.harness.setInterfaceStyle(style);
        run.apps->apps = std::vector<brivant::PDFAppOption>{PDFInApp{}, PDFExternalApp{"viewer", "Viewer"}};
        run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(numberedTermsPages(3)));
        ASSERT_TRUE(run.app.run("read"));
        // Drawn while the document loads, as every frame of a phone is.
        run.harness.window->layoutIfNeeded();
        ASSERT_TRUE(run.settled());
        auto sheet = run.alert();
        ASSERT_NE(sheet, nullptr);
        run.harness.settle();
        const auto& view = run.screen()->view();
        // The source view is the step's own view and its rectangle a point without size: for
        // bounds of 400 x 900 from 0, 0 that is 200, 450, 0, 0.
        EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), view);
        EXPECT_EQ(sheet->popoverPresentationController()->sourceRect(),
                  ui::Rect(view->bounds().midX(), view->bounds().midY(), 0, 0));
        EXPECT_EQ(sheet->popoverPresentationController()->permittedArrowDirections(), ui::PopoverArrowDirection::none);
        EXPECT_TRUE(sheet->isShownAsPopoverCard());
        // Card and screen are different views, so both are converted to the same outer coordinates
        // before their edges and middles are compared.
        auto card = sheet->view()->convertTo(sheet->view()->bounds(), nullptr);
        auto screen = view->convertTo(view->bounds(), nullptr);
        EXPECT_GE(card.minX(), screen.minX());
        EXPECT_LE(card.maxX(), screen.maxX());
        EXPECT_DOUBLE_EQ(card.midX(), screen.midX());
        EXPECT_DOUBLE_EQ(card.midY(), screen.midY());
        run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"),
                                           std::string("pdf-open-choice-tablet-") + look);
    }
}

namespace {

// Holds the server's answer until released, and releases it at the latest when the test ends.
struct PdfAnswerGate {
    // release() must fulfil this once at most: a second set_value would throw, which the released
    // flag prevents when the destructor follows a release by the test.
    std::promise<void> promise;
    // A shared future can be copied into the server's handler, where a plain one could only be
    // moved. It is initialised from promise, which therefore has to be declared first.
    std::shared_future<void> opened = promise.get_future().share();
    bool released = false;

    void release() {
        if (!released) {
            released = true;
            promise.set_value();
        }
    }
    ~PdfAnswerGate() { release(); }
};

} // namespace

TEST(PdfViewerEndToEnd, LeavingDuringTheDownloadShowsNothingWhenItArrives) {
    PdfRun run;
    // Declared after run and so destroyed before it: when an assertion ends the test early, the
    // waiting handler is let go before the server is torn down.
    PdfAnswerGate gate;
    auto document = numberedTermsPages(2);
    // The handler takes copies of the future and of the bytes, so it leans on no local of the
    // test. It waits away from the test's thread, which has to go on pumping in the meantime.
    run.app.server().route("GET", "/files/terms.pdf",
                           [opened = gate.opened, document](const testsupport::LoopbackRequest&) {
                               opened.wait();
                               return pdfAnswer(document);
                           });
    ASSERT_TRUE(run.app.run("read"));
    // The request has arrived and is being held, so the screen is left in the middle of its
    // download and not before it.
    ASSERT_TRUE(run.app.pumpUntilRequests(1));
    // This pointer keeps the screen alive after the window lets go of it, so that it can still be
    // asked what it shows.
    auto screen = run.screen();
    run.harness.window->setRootViewController(nullptr);
    run.harness.settle();
    EXPECT_TRUE(screen->loadingView()->isHidden());
    // Taken before the release and compared afterwards, because the counter also includes
    // documents opened earlier in the process.
    auto opened = pdf::detail::openedDocumentCount();
    gate.release();
    // Without waiting for the answer, and then for what it sets off, the checks below would pass
    // simply because nothing had arrived yet.
    ASSERT_TRUE(run.app.pumpUntilAnswers(1));
    run.harness.settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->pdfView()->document(), nullptr);
    EXPECT_EQ(pdf::detail::openedDocumentCount(), opened) << "the document it no longer shows is never opened";
}

// A file the worker refuses is found unreadable once: no app is offered it and it is not opened again; the
// loading view goes and the error shows.
TEST(PdfViewerEndToEnd, ADocumentFoundUnreadableIsNeitherOfferedNorOpenedAgain) {
    PdfRun run(true);
    run.apps->apps = std::vector<brivant::PDFAppOption>{PDFInApp{}, PDFExternalApp{"viewer", "Viewer"}};
    run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(pastTheReadersLimits()));
    auto opened = pdf::detail::openedDocumentCount();
    ASSERT_TRUE(run.app.run("read"));
    ASSERT_TRUE(run.settled());
    auto alert = run.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), brivant::localizations::pdfStep::generalError());
    // The service had two apps to offer, but the file is tried first and the list is asked for
    // only when it can be read.
    EXPECT_EQ(run.apps->listed, 0);
    // The attempt that failed is counted as well, so 1 means one try and no second one for
    // showing.
    EXPECT_EQ(pdf::detail::openedDocumentCount() - opened, 1u);
    EXPECT_TRUE(run.screen()->loadingView()->isHidden());
    EXPECT_FALSE(run.primaryEnabled());
}

// A worker that fails after the opening (ended here as a crash, or a page past its limits, would end it) takes the
// document: the error shows where the pages were and Next is disabled, instead of white pages to move on from.
TEST(PdfViewerEndToEnd, AWorkerThatFailsAfterTheOpeningShowsTheErrorAndDisablesNext) {
    PdfRun run;
    run.app.server().route("GET", "/files/terms.pdf", pdfAnswer(numberedTermsPages(3)));
    ASSERT_TRUE(run.app.run("read"));
    ASSERT_TRUE(run.settled());
    auto screen = run.screen();
    // Held here besides the view's own hold, so that hasFailed can still be asked after the view
    // has dropped the document.
    auto document = screen->pdfView()->document();
    ASSERT_NE(document, nullptr);
    // Next is enabled at first, so its being disabled at the end is an effect of the worker's
    // failure.
    EXPECT_TRUE(run.primaryEnabled());
    ::kill(document->workerProcessIdentifier(), SIGKILL);
    // Moves to the third page, so that drawing the window in the loop below needs the worker that
    // has just been ended.
    screen->pdfView()->go(document->page(2));
    ASSERT_TRUE(run.app.pumpUntil([&] {
        (void)ui::renderToImage(*run.harness.window, 1);
        return run.alert() != nullptr;
    }));
    EXPECT_EQ(run.alert()->message(), brivant::localizations::pdfStep::generalError());
    EXPECT_TRUE(document->hasFailed());
    EXPECT_EQ(screen->pdfView()->document(), nullptr);
    EXPECT_FALSE(run.primaryEnabled());
}

namespace {

bool hasEnded(int process) {
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means that it does
    // not; another error, such as EPERM, would still mean a running process. One that has ended
    // but has not been reaped still exists, so this stays false until its parent has waited for
    // it.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

} // namespace

// A PDF step passed lets its document and its worker go, so that a workflow of many documents keeps one worker (and
// the spare) rather than one per step; coming back opens the document again in a worker of its own.
TEST(PdfViewerEndToEnd, OnlyTheStepShownHoldsAWorkerAndBackOpensItsDocumentAgain) {
    PdfRun run;
    // Three different page counts, so that a count tells whose document is on the screen.
    const std::vector<std::pair<std::string, int>> documents{{"terms", 2}, {"plan", 3}, {"rules", 4}};
    for (const auto& [name, pages] : documents) {
        run.app.server().route("GET", "/files/" + name + ".pdf", pdfAnswer(numberedTermsPages(pages)));
    }
    // Workers that are there before the run are subtracted, so that just those of this run count.
    auto workersBefore = pdf::detail::documentWorkerProcesses().size();
    auto workersNow = [&] { return pdf::detail::documentWorkerProcesses().size() - workersBefore; };
    ASSERT_TRUE(run.app.run("three"));
    std::vector<int> passed;
    for (const auto& [name, pages] : documents) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(run.settled());
        ASSERT_EQ(run.harness.topIdentifier(), name);
        auto document = run.screen()->pdfView()->document();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->pageCount(), pages);
        // Noted while the document is at hand, to ask after each process once its step has been
        // passed.
        passed.push_back(document->workerProcessIdentifier());
        ASSERT_GT(passed.back(), 0);
        // The test's own hold has to go too. A document lives until its last holder lets go, and
        // its worker would then still be counted in the next round.
        document.reset();
        // Pumped and not read once: from the second round on, the worker of the step just passed
        // may take a few turns to go.
        EXPECT_TRUE(run.app.pumpUntil([&] { return workersNow() == 1; })) << workersNow() << " workers";
        ASSERT_TRUE(run.harness.tapContinue());
    }
    ASSERT_EQ(run.harness.topIdentifier(), "after");
    EXPECT_TRUE(run.app.pumpUntil([&] { return workersNow() == 0; })) << workersNow() << " workers";
    // A request under way when its document went keeps the process until it is answered.
    for (int process : passed) {
        EXPECT_TRUE(run.app.pumpUntil([&] { return hasEnded(process); }))
            << "worker " << process << " still runs (or was not reaped)";
    }

    ASSERT_TRUE(run.harness.tapBack());
    ASSERT_TRUE(run.settled());
    ASSERT_EQ(run.harness.topIdentifier(), "rules");
    auto document = run.screen()->pdfView()->document();
    ASSERT_NE(document, nullptr);
    // Four pages: it is the document of "rules", the last of the three, that is open again.
    EXPECT_EQ(document->pageCount(), 4);
    EXPECT_GT(document->workerProcessIdentifier(), 0);
    EXPECT_EQ(workersNow(), 1u);
    EXPECT_TRUE(run.primaryEnabled());
    // The documents were shown four times in all, three on the way and one on coming back, with
    // three downloads.
    EXPECT_EQ(run.app.server().requestCount(), 3u) << "Back reads the step's copy";
}
