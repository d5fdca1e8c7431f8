// The PDF fixtures encrypt with qpdf, whose headers ask for this setting.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "Pollaris/Common/Screens/PLQPDFViewerStepViewController.h"

#include "Pollaris/Screens/StepScreenHarness.h"
#include "Session/FileResult.h"
#include "dispatch/MainLoop.h"
#include "foundation/FileManager.h"
#include "foundation/UUID.h"
#include "pdf/Annotation.h"
#include "pdf/Document.h"
#include "pdf/Page.h"
#include "platform/pdf/PdfFixtures.h"
#include "ui/ActivityViewController.h"
#include "ui/AlertController.h"
#include "ui/KeyboardNotifications.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using pollaris::PLQPDFViewerStepView;
using pollaris::PLQPDFViewerStepViewController;

namespace {

// Writes the bytes unchanged: binary mode keeps a platform from translating line ends, which would
// shift the offsets inside a PDF. A file already at the path is replaced.
void pdfViewerWrite(const std::filesystem::path& path, const fnd::Data& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Gives bare names, without going into subdirectories. The order of a directory listing is
// unspecified, so callers check the size, or take the first name only when there is just one. The
// directory must exist, or the iterator throws.
std::vector<std::string> pdfViewerFiles(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Counts ink annotations alone, so that other kinds on the page would not disturb the totals. Each
// apply adds one, however many strokes it holds.
std::size_t pdfViewerInkCount(pdf::Page& page) {
    std::size_t count = 0;
    for (const auto& annotation : page.annotations()) {
        count += annotation->type() == pdf::AnnotationSubtype::ink;
    }
    return count;
}

// The PDF viewer fixture workflow over a three-page invoice (page 2 reads "Invoice 42") written into a temporary
// directory, with the step's option and URL as a test sets them.
struct PdfViewerScene : screenstest::StepScreenHarness {
    // Must stay above the invoice path, whose initializer calls it: members are initialized in the
    // order of their declaration. The directory also has to live as long as the scene, since the
    // workflow reads from it.
    testsupport::TempDirectory documents;
    std::filesystem::path invoice = documents.path() / "invoice.pdf";
    // Held by pointer so that it can be made in the constructor body, after the window has been
    // given its size.
    std::unique_ptr<ui::TouchDelivery> touches;

    // The invoice is on disk before a test can start the workflow. The window size is fixed
    // because strokes, keyboard frames and reference pictures are all measured against it.
    PdfViewerScene() {
        pdfViewerWrite(invoice, pdffixtures::documentWithPages({"Summary", "Invoice 42", "Terms"}));
        window->setFrame(ui::Rect(0, 0, 390, 844));
        touches = std::make_unique<ui::TouchDelivery>(window);
    }

    fnd::URL url(const std::filesystem::path& path) const { return fnd::URL::fileURLWithPath(path.string()); }

    // Patches the fixture in memory and starts from the result, so a test can choose the option
    // and the document without a fixture of its own. Left out, the document is the three-page
    // invoice.
    bool startWith(std::uint64_t option, const std::optional<std::filesystem::path>& pdf = std::nullopt) {
        auto json = screenstest::readFixture("pdf-viewer");
        // Only the first step is changed. The fixture also has a step after it, which tests reach
        // by pressing continue.
        json["steps"][0]["pdfURL"] = url(pdf.value_or(invoice)).absoluteString();
        json["steps"][0]["actionBarOption"] = option;
        return start(json.dump());
    }

    std::shared_ptr<PLQPDFViewerStepViewController> screen() const { return top<PLQPDFViewerStepViewController>(); }
    // Null when the viewer is not the screen on top, for instance after continuing, so a test that
    // needs the page later keeps its own pointer.
    std::shared_ptr<PLQPDFViewerStepView> page() const {
        auto shown = screen();
        return shown ? shown->pdfView() : nullptr;
    }
    // Dereferences the page without a check, so the viewer must be on top.
    const pollaris::PLQPDFViewerActionsView& bar() const { return *page()->pdfActionsView(); }

    // Sends the action straight to the control, so neither its position nor what lies over it
    // matters. Settling lets the follow-up work finish before the test looks.
    void tap(const std::shared_ptr<ui::Control>& control) {
        control->sendActions(ui::ControlEvents::touchUpInside);
        settle();
    }

    // A stroke across the middle of the drawing overlay.
    void drawStroke(double dy = 0) {
        // The overlay exists only in annotation mode. A failed assertion here leaves this helper
        // but not the calling test, which goes on without a stroke.
        auto overlay = page()->freehandDrawingView();
        ASSERT_NE(overlay, nullptr);
        // The overlay's bounds are needed for the conversion to window coordinates, so pending
        // layout is carried out first.
        window->layoutIfNeeded();
        auto centre = overlay->convertTo(ui::Point(overlay->bounds().midX(), overlay->bounds().midY() + dy), window);
        // The stroke runs from 60 left of the centre to 60 right of it in twelve moves of 10. The
        // height varies by 4, 8 and 0 in turn, so the line is not perfectly straight.
        auto touch = touches->touchDown({centre.x - 60, centre.y});
        for (int i = 1; i <= 12; ++i) {
            // The test clock moves 20 ms before each move, 240 ms over the whole stroke, so the
            // touches do not all carry the same time.
            clock.advance(std::chrono::milliseconds(20));
            touches->touchMove(touch, {centre.x - 60 + 10 * i, centre.y + (i % 3) * 4});
        }
        touches->touchUp(touch);
        settle();
    }

    // Picks the file results out of a step result and skips children of other kinds. An empty list
    // therefore means that no file was recorded, not that the result has no children.
    std::vector<std::shared_ptr<brivant::FileResult>> fileResults(const pollaris::PLQStepResult& result) const {
        std::vector<std::shared_ptr<brivant::FileResult>> files;
        for (const auto& child : result.results()) {
            if (auto file = std::dynamic_pointer_cast<brivant::FileResult>(child)) {
                files.push_back(file);
            }
        }
        return files;
    }
};

} // namespace

// A true value in the table means hidden. The options act as sums of bits: 13 is 5 plus 8 and
// hides sharing as well, while 15 adds 2 to that and hides annotation too.
TEST(PLQPDFViewerStepViewController, TheActionBarOptionHidesItsActionsAndThoseStayHiddenThroughAnnotationMode) {
    struct Case {
        std::uint64_t option;
        bool thumbnail, annotation, search, share;
    };
    for (auto [option, thumbnail, annotation, search, share] :
         {Case{15, true, true, true, true}, Case{0, false, false, false, false}, Case{5, true, false, true, false},
          Case{13, true, false, true, true}}) {
        // A new scene for each case, because the option is read from the workflow the scene
        // starts.
        PdfViewerScene scene;
        ASSERT_TRUE(scene.startWith(option));
        ASSERT_NE(scene.page(), nullptr);
        const auto& bar = scene.bar();
        // Reads the bar afresh at each call, in the same order as the expected list, so one
        // comparison serves before, during and after annotation mode.
        auto hidden = [&] {
            return std::vector<bool>{bar.thumbnailActionView()->isHidden(), bar.annotationActionView()->isHidden(),
                                     bar.searchActionView()->isHidden(), bar.shareActionView()->isHidden()};
        };
        std::vector<bool> expected{thumbnail, annotation, search, share};
        EXPECT_EQ(hidden(), expected) << "option " << option;
        EXPECT_TRUE(bar.clearButtonView()->isHidden());
        EXPECT_TRUE(bar.exitButtonView()->isHidden());
        // Hidden and disabled are separate states: an opened document leaves even the hidden
        // buttons enabled.
        for (const auto& button : bar.iconButtons()) {
            EXPECT_TRUE(button->isEnabled()) << "option " << option;
        }
        // Where the annotation action is hidden there is no way into the mode, so only options 0,
        // 5 and 13 go on.
        if (annotation) {
            continue;
        }
        scene.tap(bar.annotationActionButton());
        EXPECT_TRUE(scene.page()->isFreehandDrawingActive());
        // Annotation mode hides all four actions whatever the option, and shows apply in their
        // place.
        EXPECT_EQ(hidden(), (std::vector<bool>{true, true, true, true}));
        EXPECT_FALSE(bar.applyButtonView()->isHidden());
        EXPECT_FALSE(bar.applyAnnotationsButton()->isEnabled()) << "nothing drawn yet";
        // One page at a time while drawing, so that the strokes belong to a single page. Leaving
        // the mode brings continuous scrolling back.
        EXPECT_EQ(scene.page()->pdfView()->displayMode(), pdf::DisplayMode::singlePage);
        scene.tap(bar.exitAnnotationsButton());
        // For option 5 this is true, false, true, false again: leaving the mode must restore the
        // option's choice and not simply show everything.
        EXPECT_EQ(hidden(), expected) << "option " << option << " after annotation mode";
        EXPECT_TRUE(scene.page()->searchBar()->isHidden());
        EXPECT_TRUE(scene.page()->pdfThumbnailView()->isHidden());
        EXPECT_EQ(scene.page()->pdfView()->displayMode(), pdf::DisplayMode::singlePageContinuous);
    }
}

// The typed text is lower case and the page has a capital, so the match also shows that the search
// ignores case.
TEST(PLQPDFViewerStepViewController, TypingInTheSearchBarSelectsTheMatchInYellow) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto page = scene.page();
    scene.tap(scene.bar().searchActionButton());
    ASSERT_FALSE(page->searchBar()->isHidden());
    EXPECT_EQ(scene.bar().searchActionButton()->alpha(), 1.0);
    EXPECT_EQ(scene.bar().searchActionButton()->accessibilityLabel(), "Hide search");

    ASSERT_TRUE(scene.typeText(*page->searchBar()->searchTextField(), "invoice"));
    // The match arrives later through the main loop, so the loop is run until there is a
    // selection, for ten seconds at most.
    ASSERT_TRUE(
        dispatch::runMainUntil([&] { return page->pdfView()->currentSelection().has_value(); }, dispatch::Seconds(10)));
    const auto& selection = *page->pdfView()->currentSelection();
    EXPECT_EQ(selection.text, "Invoice");
    // Page indices start at 0, so 1 is the second page, the one with the invoice number.
    EXPECT_EQ(selection.page->index(), 1);
    EXPECT_EQ(selection.color, ui::Color::yellow());
}

// Follows a drawing the whole way: strokes on the overlay, an annotation in the open document, a
// file in the output directory and a record in the session.
TEST(PLQPDFViewerStepViewController, AnAppliedDrawingIsSavedAsAnInkAnnotationInAUUIDNamedFile) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto page = scene.page();
    scene.tap(scene.bar().annotationActionButton());
    EXPECT_EQ(scene.bar().annotationActionButton()->alpha(), 1.0);
    scene.drawStroke();
    // The second stroke lies 40 lower and is drawn before applying, so both have to end up in the
    // same annotation.
    scene.drawStroke(40);
    ASSERT_TRUE(page->freehandDrawingView()->freehandDrawingExists());
    EXPECT_TRUE(scene.bar().clearAnnotationsButton()->isEnabled());
    EXPECT_TRUE(scene.bar().applyAnnotationsButton()->isEnabled());

    scene.tap(scene.bar().applyAnnotationsButton());
    EXPECT_TRUE(page->pdfModified());
    EXPECT_FALSE(page->freehandDrawingView()->freehandDrawingExists()) << "the applied strokes leave the overlay";
    EXPECT_FALSE(scene.bar().applyAnnotationsButton()->isEnabled());
    EXPECT_TRUE(page->isFreehandDrawingActive()) << "applying keeps annotation mode";
    auto applied = page->getDocument()->page(0)->annotations();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0]->border(), pdf::Border{2.0});
    // One annotation holds both strokes as separate paths. The check is a lower bound, so a stroke
    // may also be split into more paths.
    EXPECT_GE(applied[0]->paths().size(), 2u);

    // Fetched before continuing, because afterwards another step is on top and the helper would no
    // longer find this screen.
    auto screen = scene.screen();
    ASSERT_TRUE(scene.tapContinue());
    EXPECT_EQ(scene.topIdentifier(), "after");
    auto files = pdfViewerFiles(scene.outputPath());
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(screen->newFilename());
    // The name the screen keeps has no extension. Apart from that it must be the name on disk, and
    // it must parse as a UUID.
    EXPECT_EQ(files[0], *screen->newFilename() + ".pdf");
    EXPECT_TRUE(fnd::UUID::fromString(*screen->newFilename()));
    // Reading and writing for the owner alone: the group and all others get no rights to the
    // participant's document.
    auto mode = std::filesystem::status(scene.outputPath() / files[0]).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The saved file is opened anew, so the annotation is shown to be on disk and not just in the
    // document in memory.
    auto saved = pdf::Document::create(scene.url(scene.outputPath() / files[0]));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(pdfViewerInkCount(*saved->page(0)), 1u);
    EXPECT_EQ(pdfViewerInkCount(*saved->page(1)), 0u);
    auto original = pdf::Document::create(scene.url(scene.invoice));
    EXPECT_EQ(pdfViewerInkCount(*original->page(0)), 0u) << "the step's own document stays as it was";

    // The session lists the file under the step's identifier, with the URL of the written copy and
    // not that of the invoice.
    auto stored = scene.session()->fetchFilesForResult("invoice");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].contentType, "document/pdf");
    EXPECT_EQ(stored[0].fileURL, scene.url(scene.outputPath() / files[0]));
}

// Passed, the screen keeps its document and the drawing applied to it for a return, but not the document's worker;
// back on the screen the document asks a new worker for what it shows.
TEST(PLQPDFViewerStepViewController, APassedScreenKeepsItsDrawingButNotItsWorker) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    scene.tap(scene.bar().annotationActionButton());
    scene.drawStroke();
    scene.tap(scene.bar().applyAnnotationsButton());
    // Kept in a variable because the page cannot be reached through the scene once the workflow
    // has moved on.
    auto document = scene.page()->getDocument();
    ASSERT_NE(document, nullptr);
    // The process number is remembered here, since the document reports 0 as soon as it has no
    // worker.
    int worker = document->workerProcessIdentifier();
    ASSERT_GT(worker, 0);
    // A request under way keeps its worker until it is answered: the applied drawing's copy is opened first.
    ASSERT_TRUE(dispatch::runMainUntil([] { return !pdf::detail::isRenderingPending(); }, dispatch::Seconds(60)));

    ASSERT_TRUE(scene.tapContinue());
    EXPECT_EQ(scene.topIdentifier(), "after");
    EXPECT_EQ(document->workerProcessIdentifier(), 0);
    // Signal 0 delivers nothing and only tests whether the process exists. One that had ended but
    // not been waited for would still be found, so the failure shows that it was reaped too.
    EXPECT_NE(::kill(worker, 0), 0) << "ended and reaped";

    ASSERT_TRUE(scene.tapBack());
    EXPECT_EQ(scene.topIdentifier(), "invoice");
    // The very same document object, not one opened again from the URL, which would have lost the
    // annotation.
    EXPECT_EQ(scene.page()->getDocument(), document);
    EXPECT_TRUE(scene.page()->pdfModified());
    EXPECT_EQ(pdfViewerInkCount(*document->page(0)), 1u);
    // Reading the text of a page needs a worker, so this also makes sure that a new one is running
    // before its number is checked below.
    EXPECT_NE(document->page(1)->string().find("Invoice 42"), std::string::npos);
    EXPECT_GT(document->workerProcessIdentifier(), 0);
    EXPECT_FALSE(document->hasFailed());
}

// Strokes belong to the overlay until they are applied and to the document from then on. That is
// why leaving the mode or clearing removes the former, and only a change of URL drops the latter.
TEST(PLQPDFViewerStepViewController, LeavingAnnotationModeUnappliedDiscardsTheStrokesAndTwoAppliesAddTwoAnnotations) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto page = scene.page();
    const auto& bar = scene.bar();
    scene.tap(bar.annotationActionButton());
    scene.drawStroke();
    scene.tap(bar.exitAnnotationsButton());
    EXPECT_EQ(page->freehandDrawingView(), nullptr);
    EXPECT_FALSE(page->pdfModified());
    EXPECT_EQ(pdfViewerInkCount(*page->getDocument()->page(0)), 0u);
    // Asking for the result is what writes a changed document, so it is done here on purpose to
    // show that an unchanged one gives neither a child result nor a file.
    auto result = scene.screen()->result();
    EXPECT_TRUE(result->results().empty());
    EXPECT_TRUE(pdfViewerFiles(scene.outputPath()).empty()) << "an unannotated document writes nothing";

    // Clearing takes back strokes only; applied annotations stay.
    scene.tap(bar.annotationActionButton());
    scene.drawStroke();
    scene.tap(bar.applyAnnotationsButton());
    // Drawn after the apply and then cleared, this stroke must not show up in the counts below:
    // the first page keeps one annotation and not two.
    scene.drawStroke();
    scene.tap(bar.clearAnnotationsButton());
    EXPECT_FALSE(page->freehandDrawingView()->freehandDrawingExists());
    EXPECT_FALSE(bar.clearAnnotationsButton()->isEnabled());
    // Index 2 is the third page. Moving there before drawing shows that an apply goes to the page
    // on display, and the page in between stays without ink.
    page->pdfView()->go(page->getDocument()->page(2));
    scene.settle();
    scene.drawStroke();
    scene.tap(bar.applyAnnotationsButton());
    EXPECT_EQ(pdfViewerInkCount(*page->getDocument()->page(0)), 1u);
    EXPECT_EQ(pdfViewerInkCount(*page->getDocument()->page(1)), 0u);
    EXPECT_EQ(pdfViewerInkCount(*page->getDocument()->page(2)), 1u);

    // The same URL again keeps them; another one starts afresh.
    page->setPdfURL(page->pdfURL());
    EXPECT_TRUE(page->pdfModified());
    EXPECT_EQ(pdfViewerInkCount(*page->getDocument()->page(2)), 1u);
    auto other = scene.documents.path() / "other.pdf";
    pdfViewerWrite(other, pdffixtures::documentWithPages({"Other"}));
    // A different URL opens a new document, so the modified flag falls back to false and the page
    // count goes from 3 to 1.
    page->setPdfURL(scene.url(other));
    EXPECT_FALSE(page->pdfModified());
    EXPECT_EQ(page->getDocument()->pageCount(), 1);
}

// Results may be asked for many times, so the file name has to stay the same and writing has to
// depend on drawings applied since the last write.
TEST(PLQPDFViewerStepViewController, EveryResultAfterAnApplyPointsAtOneFileWrittenAgainOnlyAfterNewDrawings) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto screen = scene.screen();
    const auto& bar = scene.bar();
    scene.tap(bar.annotationActionButton());
    scene.drawStroke();
    scene.tap(bar.applyAnnotationsButton());

    // Two calls in a row with nothing drawn in between must lead to one and the same URL.
    auto first = scene.fileResults(*screen->result());
    auto second = scene.fileResults(*screen->result());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]->getFileURL(), second[0]->getFileURL());
    EXPECT_EQ(first[0]->fileInformation().contentType, "document/pdf");
    EXPECT_EQ(first[0]->identifier(), "invoice");
    auto path = first[0]->getFileURL().path();
    EXPECT_EQ(pdfViewerInkCount(*pdf::Document::create(first[0]->getFileURL())->page(0)), 1u);

    // A later drawing is written under the same name.
    std::filesystem::remove(path);
    EXPECT_EQ(scene.fileResults(*screen->result())[0]->getFileURL().path(), path);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing new to write";
    scene.drawStroke();
    scene.tap(bar.applyAnnotationsButton());
    auto third = scene.fileResults(*screen->result());
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0]->getFileURL().path(), path);
    // Both drawings are in the file although it was deleted in between, because each write takes
    // the whole document and not just what is new.
    EXPECT_EQ(pdfViewerInkCount(*pdf::Document::create(third[0]->getFileURL())->page(0)), 2u);

    // Back on the screen after continuing: the same drawings and the same name.
    ASSERT_TRUE(scene.tapContinue());
    ASSERT_TRUE(scene.tapBack());
    // Going back returns to the same screen object, which is how the name and the drawings
    // survive.
    ASSERT_EQ(scene.screen(), screen);
    EXPECT_TRUE(screen->pdfView()->pdfModified());
    EXPECT_EQ(scene.fileResults(*screen->result())[0]->getFileURL().path(), path);
    // Continuing asked for a result as well, and still there is one file rather than one for each
    // result.
    EXPECT_EQ(pdfViewerFiles(scene.outputPath()).size(), 1u);
}

TEST(PLQPDFViewerStepViewController, AWriteThatFailsShowsAnAlertAndAddsNoFileResult) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto screen = scene.screen();
    scene.tap(scene.bar().annotationActionButton());
    scene.drawStroke();
    scene.tap(scene.bar().applyAnnotationsButton());

    // A file where the output directory should be: no write gets through, whatever the rights.
    auto blocked = scene.documents.path() / "blocked";
    std::ofstream(blocked) << "a file, not a directory";
    // The directory is changed after the drawing was applied and before the first result, so the
    // first attempt to write already meets the obstacle.
    screen->setOutputDirectory(fnd::URL::fileURLWithPath((blocked / "output").string(), true));
    // The call still returns a result when the write fails. The file result is merely absent, and
    // the alert tells the participant why.
    auto result = screen->result();
    scene.settle();
    EXPECT_TRUE(scene.fileResults(*result).empty());
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "The document could not be saved");
    EXPECT_EQ(scene.alert(), alert);
}

// Two kinds of document that cannot be used yet: one that is no PDF leaves no document at all,
// while a locked one gives a document whose actions wait for the password.
TEST(PLQPDFViewerStepViewController, ADocumentThatDoesNotOpenDisablesTheActionsAndALockedOneEnablesThemOnceUnlocked) {
    PdfViewerScene scene;
    auto notPdf = scene.documents.path() / "notes.pdf";
    std::ofstream(notPdf) << "just some text";
    ASSERT_TRUE(scene.startWith(0, notPdf));
    for (const auto& button : scene.bar().iconButtons()) {
        EXPECT_FALSE(button->isEnabled());
    }
    EXPECT_FALSE(scene.page()->loadErrorLabel()->isHidden());
    EXPECT_EQ(scene.page()->getDocument(), nullptr);
    // A document that does not open must not hold up the workflow: the participant can go on, and
    // no file is stored for the step.
    ASSERT_TRUE(scene.tapContinue());
    EXPECT_EQ(scene.topIdentifier(), "after");
    EXPECT_TRUE(scene.session()->fetchFilesForResult("invoice").empty());

    PdfViewerScene locked;
    auto secret = locked.documents.path() / "secret.pdf";
    pdfViewerWrite(secret, pdffixtures::encrypted(pdffixtures::documentWithPages({"Secret"}), "user", "owner", true));
    ASSERT_TRUE(locked.startWith(0, secret));
    // Unlike the text file above, a locked document is present and can be asked to unlock.
    auto document = locked.page()->getDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->isLocked());
    for (const auto& button : locked.bar().iconButtons()) {
        EXPECT_FALSE(button->isEnabled());
    }
    // The document is unlocked directly and not through the page, so the buttons can only change
    // if the page hears of it. Settling gives that news time to arrive.
    ASSERT_TRUE(document->unlock("user"));
    locked.settle();
    for (const auto& button : locked.bar().iconButtons()) {
        EXPECT_TRUE(button->isEnabled());
    }
}

// A worker that fails after the opening (ended here as a crash would end it) takes the document and the drawings
// applied to it: the load error shows, the actions are disabled and moving on keeps no file.
TEST(PLQPDFViewerStepViewController, AWorkerThatFailsAfterTheOpeningShowsTheLoadErrorAndKeepsNoDrawing) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto document = scene.page()->getDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(scene.page()->loadErrorLabel()->isHidden());
    scene.tap(scene.bar().annotationActionButton());
    scene.drawStroke();
    scene.tap(scene.bar().applyAnnotationsButton());
    // The drawing must be in the document before the worker ends, or the false value checked later
    // would prove nothing.
    ASSERT_TRUE(scene.page()->pdfModified());
    ::kill(document->workerProcessIdentifier(), SIGKILL);
    // The page's text is no longer available, so the read gives an empty string instead of
    // throwing. The page itself learns of the failure later, hence the wait that follows.
    EXPECT_EQ(document->page(0)->string(), "");
    ASSERT_TRUE(
        dispatch::runMainUntil([&] { return !scene.page()->loadErrorLabel()->isHidden(); }, dispatch::Seconds(10)));
    // The page lets go of the failed document, and with it of the modified flag, which is why the
    // result has nothing to write.
    EXPECT_EQ(scene.page()->getDocument(), nullptr);
    EXPECT_FALSE(scene.page()->pdfModified());
    for (const auto& button : scene.bar().iconButtons()) {
        EXPECT_FALSE(button->isEnabled());
    }
    ASSERT_TRUE(scene.tapContinue());
    EXPECT_EQ(scene.topIdentifier(), "after");
    EXPECT_TRUE(scene.session()->fetchFilesForResult("invoice").empty());
}

// The sheet takes two items in a fixed order, a text and the bytes of the document. The cast fails
// if either is of another type.
TEST(PLQPDFViewerStepViewController, TheShareSheetGetsTheTextAndTheDataAndItsEndReturnsTheButtonToIdle) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto screen = scene.screen();
    auto page = scene.page();
    const auto& share = scene.bar().shareActionButton();
    EXPECT_EQ(share->alpha(), 0.5);
    scene.tap(share);
    auto sheet = screen->activityViewController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(screen->presentedViewController(), sheet);
    ASSERT_EQ(sheet->activityItems().size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(sheet->activityItems()[0]), "sendPDF");
    auto data = std::any_cast<fnd::Data>(sheet->activityItems()[1]);
    // The bytes are opened as a PDF of their own, so they must be the complete document with its
    // three pages.
    EXPECT_EQ(pdf::Document::create(data)->pageCount(), 3);
    EXPECT_TRUE(page->isShareActive());
    // The share button stays at half opacity even while sharing, unlike the search and annotation
    // buttons, which go to 1.0. The page's own flag is what shows the active state.
    EXPECT_EQ(share->alpha(), 0.5);

    // Nobody picks anything from the sheet in a test, so its end is reported by hand.
    sheet->simulateCompletion(std::nullopt, false);
    scene.settle();
    EXPECT_FALSE(page->isShareActive());
    EXPECT_EQ(share->alpha(), 0.5);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

// The view at the foot of the page grows to keep the content above the keyboard. A low keyboard
// needs no extra room.
TEST(PLQPDFViewerStepViewController, TheKeyboardUnderlapMakesRoomForAllButTheLowestKeyboards) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto page = scene.page();
    scene.tap(scene.bar().searchActionButton());
    ASSERT_TRUE(scene.typeText(*page->searchBar()->searchTextField(), "x"));
    struct Case {
        double keyboardHeight;
        double underlap;
    };
    // Both cases fit the keyboard height less 200, but not below zero: 336 gives 136, and 150
    // would give -50 and so gives 0.
    for (auto [keyboardHeight, underlap] : {Case{336, 136}, Case{150, 0}}) {
        // Hidden again before each case, so that it is the notification that has to show the view,
        // in the second round too.
        page->keyboardUnderlapView()->setHidden(true);
        // The frame ends at the foot of the 844 high window: a height of 336 puts its top at 508.
        ui::KeyboardNotifications::post(ui::KeyboardNotifications::willShow, {},
                                        ui::Rect(0, 844 - keyboardHeight, 390, keyboardHeight));
        scene.settle();
        scene.window->layoutIfNeeded();
        // The view is shown in both cases, even when its height is 0, so visibility alone says
        // nothing about the room it takes.
        EXPECT_FALSE(page->keyboardUnderlapView()->isHidden());
        EXPECT_EQ(page->keyboardUnderlapView()->frame().height(), underlap) << keyboardHeight;
        EXPECT_EQ(page->parentStackView()->arrangedSubviews().back(), page->keyboardUnderlapView());
    }
    // The search button ends the typing: the field gives up the focus and the extra room goes away
    // with it.
    page->searchBar()->tapSearchButton();
    EXPECT_TRUE(page->keyboardUnderlapView()->isHidden());
    EXPECT_FALSE(page->searchBar()->searchTextField()->isFirstResponder());
}

// Two pictures are taken along one path: first an unapplied stroke in annotation mode, then the
// applied one together with thumbnails and a search match.
TEST(PLQPDFViewerStepViewController, ThePageWithThumbnailsASearchHighlightAndAnAnnotationMatchesItsReferences) {
    PdfViewerScene scene;
    ASSERT_TRUE(scene.startWith(0));
    auto page = scene.page();
    const auto& bar = scene.bar();
    scene.tap(bar.annotationActionButton());
    scene.drawStroke();
    scene.expectMatchesLightAndDarkReferences("pdf-viewer-annotating");

    scene.tap(bar.applyAnnotationsButton());
    // Annotation mode has to be left first, since it hides the thumbnail and search actions used
    // next.
    scene.tap(bar.exitAnnotationsButton());
    scene.tap(bar.thumbnailActionButton());
    scene.tap(bar.searchActionButton());
    ASSERT_TRUE(scene.typeText(*page->searchBar()->searchTextField(), "summary"));
    // The highlight depends on a search that ends later, so the picture has to wait for the
    // selection.
    ASSERT_TRUE(
        dispatch::runMainUntil([&] { return page->pdfView()->currentSelection().has_value(); }, dispatch::Seconds(10)));
    // The field gives up the focus before the picture, so that the page is compared in its resting
    // state and not in the middle of typing.
    page->searchBar()->searchTextField()->resignFirstResponder();
    scene.settle();
    scene.expectMatchesLightAndDarkReferences("pdf-viewer");
}
