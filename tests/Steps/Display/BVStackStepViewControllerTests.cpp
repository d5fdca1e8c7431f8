/*
 * Runs fixture workflows against a loopback server and checks what the stack display screen does
 * with its rows: fetching previews, playing media, acting on buttons, and laying rows out as cells
 * scroll away and are reused. Most tests build a DisplayRun, register the server's answers, start
 * a workflow by name, then reach rows through cell and tap, which scroll the row into view first.
 * Pictures arrive asynchronously, so tests pump until a condition holds and settle before reading
 * what a tap changed. The audio session and the application are shared by the whole process, so
 * state left there by one test would reach the next.
 */
#include "Components/BVButtonTableViewCell.h"
#include "Components/BVImageTableViewCell.h"
#include "Components/FullScreenImageViewController.h"
#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Steps/Display/BVStackStep.h"
#include "Steps/Display/BVStackStepViewController.h"
#include "Steps/StepsTestSupport.h"
#include "media/AudioSession.h"
#include "media/Player.h"
#include "media/PlayerItem.h"
#include "support/HeldAnswer.h"
#include "support/SourceTree.h"
#include "support/ViewTestSupport.h"
#include "ui/AlertController.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TextMeasurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using brivant::BVStackStepViewController;
using brivant::WorkflowFinishReason;

namespace {

// Tests give pictures different sizes so that the size found in a row tells which answer reached
// it.
testsupport::LoopbackResponse png(int width, int height) {
    return testsupport::LoopbackResponse{200, {{"Content-Type", "image/png"}}, stepstest::twoBandPng(width, height)};
}

// Keeps each workflow it is asked to present by name with its did-dismiss callback.
class RecordingPresenter final : public brivant::WorkflowPresentationDelegate {
public:
    struct Presented {
        std::string name;
        bool isDiscardable;
        // Kept so that the test decides when the presented workflow ends and with which reason.
        DismissCallback didDismiss;
    };
    std::vector<Presented> presented;

    // Only records the request and puts nothing on screen, so the display screen stays on top
    // until the test calls didDismiss. The first callback is dropped and never runs.
    void presentWorkflowWithName(const std::string& name, bool isDiscardable, bool, DismissCallback,
                                 DismissCallback didDismiss) override {
        presented.push_back({name, isDiscardable, std::move(didDismiss)});
    }
    // A request by id leaves no record, so a button that took this route would fail the check that
    // something was presented.
    void presentWorkflowWithId(const std::string&, bool, bool, DismissCallback, DismissCallback) override {}
};

// A workflow of fixtures/display.json with its display screen on top.
struct DisplayRun {
    // Has to stand before harness, which is a reference into it: members are initialised in the
    // order they are declared.
    stepstest::FixtureApp app{"display"};
    testsupport::WorkflowHarness& harness = app.harness;

    // The audio session outlives each run, so it is reset at both ends. A category or active state
    // left by an earlier test could otherwise satisfy or spoil the playback checks.
    DisplayRun() { media::AudioSession::sharedInstance().reset(); }
    ~DisplayRun() { media::AudioSession::sharedInstance().reset(); }

    // Looked up afresh on each call. A test that needs this screen after moving to another step
    // stores the pointer before it moves.
    std::shared_ptr<BVStackStepViewController> screen() const { return harness.top<BVStackStepViewController>(); }
    // The table has no cell for a row that is off screen, so the row is scrolled in without
    // animation and laid out before it is asked for. This moves the table, so a cell fetched
    // earlier may have left the screen or been given to another row.
    std::shared_ptr<ui::TableViewCell> cell(long row) const {
        auto table = screen()->tableView();
        table->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::none, false);
        table->layoutIfNeeded();
        return table->cellForRow(ui::IndexPath::forRow(row, 0));
    }
    // The row's button (an image row's or a button row's), tapped as a user would.
    bool tap(long row) {
        // Gives false for a row that is neither an image nor a button row, so callers wrap it in
        // ASSERT_TRUE to catch a fixture whose rows have moved.
        auto shown = cell(row);
        std::shared_ptr<ui::Control> button;
        if (auto image = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(shown)) {
            button = image->button();
        } else if (auto plain = std::dynamic_pointer_cast<brivant::BVButtonTableViewCell>(shown)) {
            button = plain->button();
        }
        if (!button) {
            return false;
        }
        // Fires the control's action directly, without a touch at a point, so this says nothing
        // about whether the button lies where a finger would land.
        button->sendActions(ui::ControlEvents::touchUpInside);
        harness.settle();
        return true;
    }
    // Null both when nothing is presented and when what is presented is not an alert, such as the
    // full-screen picture.
    std::shared_ptr<ui::AlertController> alert() const {
        return std::dynamic_pointer_cast<ui::AlertController>(screen()->presentedViewController());
    }
    // The URL the inline player plays.
    std::string playing() const {
        // Gives an empty string when there is no controller or no player, so a comparison with an
        // expected URL fails as an ordinary mismatch.
        auto controller = screen()->currentPlayerController();
        return controller && controller->player() ? controller->player()->currentItem()->asset()->url().absoluteString()
                                                  : std::string();
    }
};

// A null cell, a cell of another kind and an image row whose picture has not arrived all give
// null, so the result of cellForRow can be passed straight in, even for a row off screen.
std::shared_ptr<ui::Image> rowImage(const std::shared_ptr<ui::TableViewCell>& cell) {
    auto image = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(cell);
    return image ? image->backgroundImage() : nullptr;
}

} // namespace

// Follows row 0 through a whole cycle: its load is held open, cancelled by scrolling away, and
// started again when the row returns.
TEST(DisplayScreen, EachShownRowLoadsItsPreviewOnceAndARowLeavingTheScreenDropsItsLoad) {
    DisplayRun run;
    // The answer for row 0 waits until release is called, which keeps its load ongoing while the
    // other rows finish.
    testsupport::HeldAnswer first(png(60, 40));
    run.app.server().route("GET", "/pictures/first.png", first.handler());
    run.app.server().route("GET", "/pictures/second.png", png(80, 40));
    run.app.server().route("GET", "/pictures/harbour.png", png(90, 40));
    ASSERT_TRUE(run.app.run("media"));
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    // Rows 0 to 3 are on screen once the window is laid out; the second video has no preview.
    run.harness.window->layoutIfNeeded();
    // Four rows give three requests because row 3 asks for nothing. Once the other two are
    // answered, only the held load of row 0 is left in ongoingImageLoads.
    ASSERT_TRUE(run.app.pumpUntilRequests(3));
    ASSERT_TRUE(run.app.pumpUntil([&] { return screen->ongoingImageLoads().size() == 1; }));
    EXPECT_TRUE(screen->ongoingImageLoads().contains(ui::IndexPath::forRow(0, 0)));
    // 80 by 40 is the size served for second.png alone, so row 1 holds its own picture and not a
    // neighbour's.
    auto second = rowImage(run.cell(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->size(), (ui::Size{80, 40}));
    EXPECT_EQ(rowImage(run.cell(3)), nullptr);

    // The held row scrolls away: its load goes, and the answer that comes later is never shown.
    auto table = screen->tableView();
    // The rows below are measured as they come into view, so the bottom moves until all of them have been.
    for (double bottom = -1; bottom != table->contentSize().height;) {
        bottom = table->contentSize().height;
        table->setContentOffset({0, bottom - table->bounds().size.height});
        table->layoutIfNeeded();
    }
    EXPECT_EQ(table->cellForRow(ui::IndexPath::forRow(0, 0)), nullptr);
    EXPECT_FALSE(screen->ongoingImageLoads().contains(ui::IndexPath::forRow(0, 0)));
    // Released only after the load is seen to be gone, so the answer arrives with no row waiting
    // for it.
    first.release();

    // Shown again, it loads again.
    table->setContentOffset({0, 0});
    table->layoutIfNeeded();
    // The new load may already have finished during the layout, so either an ongoing load or a
    // picture in the row counts as having started again.
    EXPECT_TRUE(screen->ongoingImageLoads().contains(ui::IndexPath::forRow(0, 0)) ||
                rowImage(table->cellForRow(ui::IndexPath::forRow(0, 0))));
    ASSERT_TRUE(run.app.pumpUntil([&] {
        auto image = rowImage(table->cellForRow(ui::IndexPath::forRow(0, 0)));
        return image && image->size() == ui::Size(60, 40);
    }));
}

// Row 1 shows a picture but a tap on it presents nothing, while row 0 presents the viewer. Row 1
// goes first because the viewer, once up, would stay presented and hide the difference.
TEST(DisplayScreen, OnlyAnImageThatAsksOpensFullScreenWithItsLargeImage) {
    DisplayRun run;
    for (const char* path : {"/pictures/first.png", "/pictures/second.png", "/pictures/harbour.png"}) {
        run.app.server().route("GET", path, png(60, 40));
    }
    run.app.server().route("GET", "/pictures/first-large.png", png(120, 80));
    ASSERT_TRUE(run.app.run("media"));
    ASSERT_TRUE(run.tap(1));
    EXPECT_EQ(run.screen()->presentedViewController(), nullptr);
    ASSERT_TRUE(run.tap(0));
    EXPECT_NE(
        std::dynamic_pointer_cast<brivant::FullScreenImageViewController>(run.screen()->presentedViewController()),
        nullptr);
    // The log also holds the requests for the row previews, so it is searched for the path of the
    // large picture. Pumping is needed because the request may reach the server after the tap has
    // settled.
    ASSERT_TRUE(run.app.pumpUntil([&] {
        for (const auto& request : run.app.server().requests()) {
            if (request.path == "/pictures/first-large.png") {
                return true;
            }
        }
        return false;
    }));
}

// Plays three rows in turn on one screen and expects the same controller to be carried from row to
// row.
TEST(DisplayScreen, OnePlayerMovesFromRowToRowAndTheAudioSessionFollowsTheItemWhenTheAppResigns) {
    DisplayRun run;
    ASSERT_TRUE(run.app.run("media"));
    auto screen = run.screen();
    auto& audio = media::AudioSession::sharedInstance();
    auto application = ui::Application::shared();
    struct Case {
        long row;
        std::string path;
        // Whether the audio session is expected to be active still after the app has resigned.
        bool staysActive;
    };
    // Row 2 gives up the session when the app resigns, while rows 3 and 4 keep it. Row 3 is also
    // the one row expected to allow picture in picture.
    const Case cases[] = {
        {2, "/media/first.mp4", false},
        {3, "/media/second.mp4", true},
        {4, "/media/clip.m4a", true},
    };
    std::shared_ptr<media::PlayerViewController> player;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(run.tap(c.row));
        auto controller = screen->currentPlayerController();
        ASSERT_NE(controller, nullptr);
        // The first row has no earlier controller to compare with; from the second row on, a newly
        // made controller fails here.
        if (player) {
            EXPECT_EQ(controller, player);
        }
        player = controller;
        EXPECT_EQ(run.playing(), run.app.server().url(c.path));
        // The one player view must have moved out of the earlier row and into the content view of
        // the tapped one.
        EXPECT_EQ(controller->view()->superview(), run.cell(c.row)->contentView());
        // Exactly one, so a controller added as a child again at each tap, giving 2 and then 3,
        // would be caught.
        EXPECT_EQ(std::count(screen->children().begin(), screen->children().end(), controller), 1);
        EXPECT_GT(controller->player()->rate(), 0);
        EXPECT_EQ(audio.category(), media::AudioSession::Category::playback);
        EXPECT_TRUE(audio.isActive());
        EXPECT_EQ(controller->allowsPictureInPicturePlayback(), c.row == 3);
        application->sendWillResignActive();
        EXPECT_EQ(audio.isActive(), c.staysActive);
        // Brings the app back to active so that the next case starts from the same state as this
        // one.
        application->sendDidBecomeActive();
    }
}

// The flag doubles as the expected value: inline, the player stops and leaves the screen's
// children; in full screen it goes on playing and stays a child.
TEST(DisplayScreen, LeavingPausesThePlayerUnlessItIsFullScreen) {
    for (bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "inline");
        DisplayRun run;
        ASSERT_TRUE(run.app.run("media"));
        // The screen and its controller are held here because after goForward the top of the
        // workflow is another step.
        auto screen = run.screen();
        ASSERT_TRUE(run.tap(2));
        auto controller = screen->currentPlayerController();
        ASSERT_NE(controller, nullptr);
        if (fullScreen) {
            // Entering full screen comes before leaving the step, since the screen has to know of
            // it by the time it goes away.
            ASSERT_TRUE(controller->simulateEnterFullScreen());
            EXPECT_TRUE(screen->isPlayingInFullScreen());
        }
        screen->goForward();
        run.harness.settle();
        ASSERT_EQ(run.harness.topIdentifier(), "after-media");
        EXPECT_EQ(controller->player()->rate() > 0, fullScreen);
        EXPECT_EQ(controller->parent() == screen, fullScreen);
        // The view stays in its row.
        EXPECT_NE(controller->view()->superview(), nullptr);
    }
}

// Taps four rows of the page in turn: row 0 stays, row 3 is refused with an alert, row 1 goes back
// a step and row 7 goes on.
TEST(DisplayButtons, SimpleTapsApplyTheirSuccessActionAndDefinitionRemoteActionsAreRefused) {
    DisplayRun run;
    ASSERT_TRUE(run.app.run("buttons"));
    // The workflow opens on the step before the page with the buttons, so one step forward is
    // needed to reach them.
    run.harness.top()->goForward();
    run.harness.settle();
    ASSERT_EQ(run.harness.topIdentifier(), "button-page");

    ASSERT_TRUE(run.tap(0));
    EXPECT_EQ(run.harness.topIdentifier(), "button-page");
    EXPECT_EQ(run.alert(), nullptr);

    ASSERT_TRUE(run.tap(3));
    ASSERT_NE(run.alert(), nullptr);
    // The alert names the limit, not a failure to try again.
    EXPECT_EQ(run.alert()->title(), "Button not available here");
    EXPECT_EQ(run.alert()->message(),
              "This button sends a change to the server. Only screens whose rows come from the server can send it.");
    EXPECT_EQ(run.alert()->actions().size(), 1u);
    // The refusal comes before anything is sent: the server has seen no request at all.
    EXPECT_EQ(run.app.server().requestCount(), 0u);
    // The alert has to be answered before the next tap, or it would still be presented over the
    // page.
    ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::okTitle()));

    // Row 1 leads back to the step before, so the page has to be reached again before row 7 can be
    // tapped.
    ASSERT_TRUE(run.tap(1));
    EXPECT_EQ(run.harness.topIdentifier(), "before-buttons");
    run.harness.top()->goForward();
    run.harness.settle();
    ASSERT_TRUE(run.tap(7));
    EXPECT_EQ(run.harness.topIdentifier(), "after-buttons");
}

// The button asks the presenter for a workflow, and the screen moves on only when didDismiss
// reports completion.
TEST(DisplayButtons, AModalWorkflowGoesForwardOnlyWhenItCompleted) {
    DisplayRun run;
    ASSERT_TRUE(run.app.run("buttons"));
    run.harness.top()->goForward();
    run.harness.settle();
    auto screen = run.screen();
    // Without a presenter nothing happens.
    ASSERT_TRUE(run.tap(2));
    auto presenter = std::make_shared<RecordingPresenter>();
    screen->setWorkflowPresentationDelegate(presenter);
    // Discarded has to come first, because completed leaves the page. On the second pass the check
    // for button-page also shows that the discarded workflow did not move the screen.
    for (auto reason : {WorkflowFinishReason::discarded(), WorkflowFinishReason::completed()}) {
        ASSERT_TRUE(run.tap(2));
        ASSERT_FALSE(presenter->presented.empty());
        EXPECT_EQ(presenter->presented.back().name, "help");
        EXPECT_TRUE(presenter->presented.back().isDiscardable);
        EXPECT_EQ(run.harness.topIdentifier(), "button-page");
        presenter->presented.back().didDismiss(reason);
        run.harness.settle();
    }
    // Two presentations for three taps: the tap made before there was a presenter was not kept for
    // later.
    EXPECT_EQ(presenter->presented.size(), 2u);
    EXPECT_EQ(run.harness.topIdentifier(), "after-buttons");
}

// Puts two buttons that differ only in style into a running screen, so a difference between their
// alerts can come only from the style.
TEST(DisplayButtons, AServerConfirmationIsDestructiveOnlyForDangerButtons) {
    DisplayRun run;
    ASSERT_TRUE(run.app.run("media"));
    auto screen = run.screen();
    std::vector<brivant::StackStepItem> items;
    for (const char* style : {"danger", "primary"}) {
        // Decodes the item from JSON, as a definition would give it, with the style spliced in as
        // the last value.
        auto item = fnd::JSONDecoder().decode<brivant::StackStepItem>(fnd::dataFromString(
            std::string(R"({"type": "button", "label": "Remove", "url": "items/1", "method": "DELETE",
                "confirmTitle": "Remove the item?", "style": ")") +
            style + R"("})"));
        ASSERT_TRUE(item);
        items.push_back(std::move(*item));
    }
    // The step gets the new items first, and then the table is told to ask for its rows again.
    // From here on, row 0 is the danger button and row 1 the primary one.
    screen->tableStep()->setItems(items);
    screen->tableView()->reloadData();
    for (long row : {0, 1}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(run.tap(row));
        auto alert = run.alert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Remove the item?");
        // A missing message and an empty one both pass: the confirmation needs nothing beyond its
        // title.
        EXPECT_EQ(alert->message().value_or(""), "");
        // The confirming action is expected last in the list and carries the confirmation title as
        // its own.
        auto confirm = alert->actions().back();
        EXPECT_EQ(confirm->title(), "Remove the item?");
        EXPECT_EQ(confirm->style() == ui::AlertAction::Style::destructive, row == 0);
        // Confirmed, the plain display screen refuses the remote action.
        ASSERT_TRUE(alert->simulateTap("Remove the item?"));
        run.harness.settle();
        // A second alert has taken the place of the confirmation, so it is fetched anew and must
        // be answered before the next row is tapped.
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->title(), brivant::localizations::stackStep::urlActionsUnsupportedTitle());
        EXPECT_EQ(run.alert()->message(), brivant::localizations::stackStep::urlActionsUnsupportedError());
        ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::okTitle()));
    }
    // The media screen may fetch its own pictures, so a request count of zero would prove nothing
    // here; the log is searched for the button's path instead.
    for (const auto& request : run.app.server().requests()) {
        EXPECT_NE(request.path, "/items/1");
    }
}

// Row 4 holds a web link that is opened, rows 5 and 6 hold links that are refused with an alert.
TEST(DisplayButtons, OnlyWebPhoneMailAndMessageLinksAreHandedToTheSystem) {
    DisplayRun run;
    auto application = ui::Application::shared();
    // The system here would open anything: only the screen's own check stands in the way.
    application->setOpenURLAnswer([](const fnd::URL&) { return true; });
    ASSERT_TRUE(run.app.run("buttons"));
    run.harness.top()->goForward();
    run.harness.settle();
    // The application is shared, so its list may already hold URLs. Counting from here makes the
    // checks independent of earlier tests.
    auto opened = application->openedURLs().size();
    ASSERT_TRUE(run.tap(4));
    EXPECT_EQ(run.alert(), nullptr);
    ASSERT_EQ(application->openedURLs().size(), opened + 1);
    EXPECT_EQ(application->openedURLs().back().url.absoluteString(), "https://example.test/info");
    // The expected message is built from the same URL, so each alert must speak of the link that
    // was tapped.
    for (auto [row, url] : {std::pair{5L, "file:///etc/passwd"}, std::pair{6L, "javascript:alert(1)"}}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(run.tap(row));
        ASSERT_NE(run.alert(), nullptr);
        EXPECT_EQ(run.alert()->message(), brivant::SystemActionError::cannotOpenURL(url).errorDescription());
        ASSERT_TRUE(run.harness.answerAlert(brivant::localizations::alert::okTitle()));
    }
    // Still one more than at the start: neither refused link reached the system, though it would
    // have accepted both.
    EXPECT_EQ(application->openedURLs().size(), opened + 1);
    // Takes the permissive answer back off the shared application, so that it does not carry over
    // into later tests.
    application->setOpenURLAnswer(nullptr);
}

// Renders the whole guide screen against a reference picture, then leaves it by its button and
// checks that no result was kept.
TEST(DisplayEndToEnd, EveryKindOfRowShowsAndTheButtonGoesOnWithNothingStored) {
    DisplayRun run;
    run.app.server().route("GET", "/pictures/guide.png", png(60, 60));
    run.app.server().route("GET", "/pictures/harbour.png", png(160, 90));
    run.app.seed({{"visitor", fnd::Any::Map{{"name", std::string("Ada")}}}});
    ASSERT_TRUE(run.app.run("guide"));
    auto screen = run.screen();
    ASSERT_NE(screen, nullptr);
    run.harness.window->layoutIfNeeded();
    // Both pictures must be in their rows before the comparison, or the rendering would depend on
    // how fast the server answered.
    ASSERT_TRUE(run.app.pumpUntil([&] {
        auto guide = rowImage(screen->tableView()->cellForRow(ui::IndexPath::forRow(1, 0)));
        auto video = rowImage(screen->tableView()->cellForRow(ui::IndexPath::forRow(3, 0)));
        return guide && video;
    }));
    run.harness.settle();
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "display-guide");

    ASSERT_TRUE(run.tap(5));
    EXPECT_EQ(run.harness.topIdentifier(), "after-guide");
    // Neither the screen nor the session holds a result for a step that only displays.
    EXPECT_EQ(screen->bvResult(), nullptr);
    EXPECT_EQ(run.harness.session()->provider("guide-page"), nullptr);
}

// Rows of buttons with and without labels and symbols, more than a small phone shows: scrolled down and back, a cell
// that showed one row shows the next as if new, with its own title and symbol only, and its title's insets with those
// of one symbol. A button without a label shows its symbol alone.
TEST(DisplayButtons, AReusedCellShowsOnlyItsOwnRow) {
    stepstest::FixtureApp::Setup setup;
    // Small enough that the rows do not all fit, which is what makes the table reuse its cells.
    setup.harness.windowSize = {320, 568};
    stepstest::FixtureApp app("display-mixed", setup);
    ASSERT_TRUE(app.run("mixed"));
    auto screen = app.harness.top<BVStackStepViewController>();
    ASSERT_NE(screen, nullptr);
    const auto& items = std::dynamic_pointer_cast<brivant::BVStackStep>(screen->bvStep())->itemList();
    auto table = screen->tableView();
    // Compares each visible cell with the item of the row it stands for now, whatever row it
    // showed before. A failed ASSERT inside leaves this lambda only, so the later passes still run
    // and report.
    auto expectRowsAsNew = [&](const std::string& pass) {
        SCOPED_TRACE(pass);
        for (const auto& cell : table->visibleCells()) {
            auto row = std::dynamic_pointer_cast<brivant::BVButtonTableViewCell>(cell);
            auto path = table->indexPathForCell(*cell);
            ASSERT_TRUE(row && path);
            const auto& item = items.at(static_cast<std::size_t>(path->row));
            SCOPED_TRACE("row " + std::to_string(path->row));
            const auto& button = row->button();
            EXPECT_EQ(button->title(ui::ControlState::normal), item.label());
            const bool symbol = item.sfSymbolName().has_value();
            EXPECT_EQ(button->image(ui::ControlState::normal) != nullptr, symbol);
            // With a symbol the left inset is 12 + 5 = 17 and the image is shifted by -10; without
            // one they are 12 and 0. A cell that went from a symbol row to a plain one and kept 17
            // would fail here.
            EXPECT_EQ(button->contentEdgeInsets().left, symbol ? 12 + 5 : 12);
            EXPECT_EQ(button->imageEdgeInsets().left, symbol ? -10 : 0);
        }
    };
    table->layoutIfNeeded();
    // If every row fitted on the first screen, no cell would be reused and the passes below would
    // prove nothing.
    ASSERT_LT(table->visibleCells().size(), items.size()) << "the rows reach below the first screen";
    expectRowsAsNew("first screen");
    // Steps of half a screen leave some rows in place while others come in, so kept and reused
    // cells are checked together.
    for (double y = 0; y < table->contentSize().height; y += table->bounds().height() / 2) {
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
        expectRowsAsNew("down at " + std::to_string(y));
    }
    // Goes up from wherever the table ended, so cells are now reused in the opposite direction,
    // from lower rows to upper ones.
    for (double y = table->contentOffset().y; y > 0; y -= table->bounds().height() / 2) {
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
        expectRowsAsNew("up at " + std::to_string(y));
    }
}

// At 320 points a title longer than a line, in every style and beside a symbol, shows whole: its lines centred within
// the button's insets, the button and its row as high as they need. A short title keeps one line in 44 points.
TEST(DisplayButtons, ALongTitleWrapsWholeAndItsRowGrowsWithIt) {
    // Builds a new app for each appearance, so no heights measured in light are carried into the
    // dark pass.
    for (auto look : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        const bool dark = look == ui::UserInterfaceStyle::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        stepstest::FixtureApp::Setup setup;
        setup.harness.windowSize = {320, 568};
        stepstest::FixtureApp app("display-mixed", setup);
        ASSERT_TRUE(app.run("long"));
        app.harness.setInterfaceStyle(look);
        auto screen = app.harness.top<BVStackStepViewController>();
        ASSERT_NE(screen, nullptr);
        const auto& items = std::dynamic_pointer_cast<brivant::BVStackStep>(screen->bvStep())->itemList();
        auto table = screen->tableView();
        ASSERT_EQ(table->numberOfRows(0), 6);
        // Rows 0 to 4 have the long titles and row 5 the short one, which the check of the line
        // count relies on.
        for (long row = 0; row < 6; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            const auto path = ui::IndexPath::forRow(row, 0);
            table->scrollToRow(path, ui::TableViewScrollPosition::none, false);
            table->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<brivant::BVButtonTableViewCell>(table->cellForRow(path));
            ASSERT_NE(cell, nullptr);
            const auto& button = cell->button();
            const auto& label = button->titleLabel();
            const std::string text = items.at(static_cast<std::size_t>(row)).label().value_or("");
            ASSERT_EQ(label->text(), text);
            // The label's rectangle in the button's coordinates, so that it can be compared with
            // the button's bounds and insets below.
            const ui::Rect title = label->convertTo(label->bounds(), button);
            // Measures the full text at the width the label really got. A label cut short would be
            // lower than this measurement.
            const ui::TextMetrics whole = ui::measureText(text, label->font(), title.width());
            EXPECT_EQ(whole.lineCount > 1, row < 5) << "the long titles wrap, the short one does not";
            EXPECT_GE(title.height(), std::ceil(whole.size.height)) << "every line shows";
            const ui::Rect area = button->bounds().inset(button->contentEdgeInsets());
            EXPECT_GE(title.minX(), area.minX());
            EXPECT_LE(title.maxX(), area.maxX());
            EXPECT_GE(title.minY(), area.minY());
            EXPECT_LE(title.maxY(), area.maxY());
            // Beside a symbol the title shares the area with the image, so its middle is compared
            // with the area's only when there is no image.
            if (!button->currentImage()) {
                EXPECT_NEAR(title.midX(), area.midX(), 0.5);
            }
            // The text's height is rounded up, 20 is added, and 44 is the least. Text 60.4 high
            // gives 61 + 20 = 81; text 20.3 high gives 21 + 20 = 41, which is raised to 44.
            EXPECT_DOUBLE_EQ(button->bounds().height(), std::max(44.0, std::ceil(whole.size.height) + 20));
            // The row is 24 higher than its button, so a button of 44 stands in a row of 68.
            EXPECT_DOUBLE_EQ(table->rectForRow(path).height(), button->bounds().height() + 24);
        }
        const std::string suffix = dark ? "-dark" : "";
        // The loop has left the table scrolled to its last rows, which is the view this first
        // reference shows; the second is taken after scrolling back to the top.
        app.harness.settle();
        app.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"),
                                           "display-long-buttons-end" + suffix);
        table->scrollToRow(ui::IndexPath::forRow(0, 0), ui::TableViewScrollPosition::top, false);
        app.harness.settle();
        app.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"),
                                           "display-long-buttons" + suffix);
    }
}

// The pictures of the "rows" workflow: a wide and a tall one, a profile picture and a single pixel.
void serveRowPictures(DisplayRun& run) {
    // None of these shapes matches a ratio expected of the rows: height over width is 0.75, 3, 1.3
    // and 1, against 0.5625 and 0.375. A row that took its height from the picture would therefore
    // show up.
    run.app.server().route("GET", "/pictures/wide.png", png(1200, 900));
    run.app.server().route("GET", "/pictures/tall.png", png(300, 900));
    run.app.server().route("GET", "/pictures/portrait.png", png(200, 260));
    run.app.server().route("GET", "/pictures/dot.png", png(1, 1));
}

// Rows laid out on the first screen, reached by scrolling and shown again in reused cells: each picture row keeps its
// title above a picture sized by the row's width, with the tap target over the picture.
TEST(DisplayRows, EveryPictureRowIsLaidOutWhereverItIsShown) {
    DisplayRun run;
    serveRowPictures(run);
    ASSERT_TRUE(run.app.run("rows"));
    auto screen = run.screen();
    auto table = screen->tableView();
    run.harness.window->layoutIfNeeded();
    struct Row {
        long row;
        bool titled;
        double heightRatio; // of the picture's height to the row's width
        // The picture is as wide as it is high instead of spanning the row.
        bool square;
    };
    // On a row 320 wide, 0.5625 gives a picture of 320 by 180, and the square one of row 6 is 120
    // by 120.
    const Row rows[] = {
        {4, true, 0.5625, false},  {5, true, 0.5625, false}, {6, true, 0.375, true},     {7, true, 0.5625, false},
        {8, false, 0.5625, false}, {9, true, 0.5625, false}, {10, false, 0.5625, false},
    };
    // Scrolls to the row and waits until no load is ongoing before measuring, so that the sizes
    // checked are those that hold once the picture is in.
    auto check = [&](const Row& r) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        auto cell = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(run.cell(r.row));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(run.app.pumpUntil([&] { return screen->ongoingImageLoads().empty(); }));
        run.harness.settle();
        table->layoutIfNeeded();
        const auto& content = cell->contentView();
        // Taken in the content view's coordinates, so that the picture, the title and the button's
        // frame can be compared with one another.
        ui::Rect picture = cell->backgroundImageView()->convertTo(cell->backgroundImageView()->bounds(), content);
        double width = cell->bounds().width();
        EXPECT_NEAR(picture.height(), width * r.heightRatio, 0.5);
        EXPECT_NEAR(picture.width(), r.square ? picture.height() : width, 0.5);
        EXPECT_GE(picture.minY(), 0);
        EXPECT_LE(picture.maxY(), cell->bounds().height());
        EXPECT_EQ(cell->button()->frame(), picture) << "the tap target covers the picture";
        if (r.titled) {
            ui::Rect title = cell->titleLabel()->convertTo(cell->titleLabel()->bounds(), content);
            // A label squeezed to nothing would still pass the position checks, so it also has to
            // have a real height.
            EXPECT_GT(title.height(), 10);
            EXPECT_GE(title.minY(), 0);
            EXPECT_LE(title.maxY(), picture.minY()) << "the title stands above the picture";
        }
    };
    // Down the page, each row as it is reached; then back up, in cells the rows below gave back.
    for (const auto& r : rows) {
        check(r);
    }
    for (auto r = std::rbegin(rows); r != std::rend(rows); ++r) {
        check(*r);
    }
    // The third pass runs down again through reused cells and leaves the table at row 10, the
    // position the reference picture below was taken at.
    for (const auto& r : rows) {
        check(r);
    }
    run.harness.expectMatchesReference(testsupport::sourcePath("tests/Steps/reference"), "display-rows-scrolled");

    // Reached by scrolling, the video plays in its row and the full-width picture opens full screen, each by a tap.
    auto video = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(run.cell(10));
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(ui::simulateTap(*video->button()));
    run.harness.settle();
    EXPECT_EQ(run.playing(), run.app.server().url("/media/tour.mp4"));
    auto player = screen->currentPlayerController()->view();
    // Converted into the row's own coordinates, where 0 and the cell's height are the limits the
    // player has to keep within.
    ui::Rect played = player->convertTo(player->bounds(), video);
    EXPECT_GE(played.minY(), 0);
    EXPECT_LE(played.maxY(), video->bounds().height()) << "the player stays inside its row";
    auto full = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(run.cell(8));
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(ui::simulateTap(*full->button()));
    run.harness.settle();
    EXPECT_NE(std::dynamic_pointer_cast<brivant::FullScreenImageViewController>(screen->presentedViewController()),
              nullptr);
}

// Every row measured once stays so: after the full-screen picture closes, the rows keep their heights and the video
// row scrolled to shows; at the page's furthest scroll the last row shows whole; no row breaks a constraint.
TEST(DisplayRows, HeightsHoldAfterTheFullScreenPictureAndTheEndShowsTheLastRowWhole) {
    DisplayRun run;
    serveRowPictures(run);
    // Created before the workflow starts, so that messages from the very first layout are captured
    // too.
    uitest::CapturedDiagnostics diagnostics;
    ASSERT_TRUE(run.app.run("rows"));
    auto screen = run.screen();
    auto table = screen->tableView();
    run.harness.window->layoutIfNeeded();
    const long rows = table->numberOfRows(0);
    ASSERT_EQ(rows, 13);
    // Reads the heights the table holds at this moment, without scrolling, so taking them changes
    // nothing.
    auto heights = [&] {
        std::vector<double> all;
        for (long row = 0; row < rows; ++row) {
            all.push_back(table->rectForRow(ui::IndexPath::forRow(row, 0)).height());
        }
        return all;
    };
    // Scrolls to the row and checks that its rectangle lies wholly in the part of the table not
    // covered by insets, within half a point. With an offset of 100, a height of 568, a top inset
    // of 20 and no bottom inset, that part runs from 120 to 668.
    auto shows = [&](long row) {
        run.cell(row);
        run.harness.settle();
        table->layoutIfNeeded();
        const ui::Rect rect = table->rectForRow(ui::IndexPath::forRow(row, 0));
        const double top = table->contentOffset().y + table->adjustedContentInset().top;
        const double bottom =
            table->contentOffset().y + table->bounds().height() - table->adjustedContentInset().bottom;
        return rect.height() > 0 && rect.minY() >= top - 0.5 && rect.maxY() <= bottom + 0.5;
    };
    // Visits each row once so that each has been measured, and lets its picture arrive before
    // going on to the next.
    for (long row = 0; row < rows; ++row) {
        EXPECT_TRUE(shows(row)) << "row " << row;
        ASSERT_TRUE(run.app.pumpUntil([&] { return screen->ongoingImageLoads().empty(); }));
    }
    run.harness.settle();
    // The baseline is taken only now, when every row has been on screen and no load is left to
    // change one.
    const auto measured = heights();

    // The furthest the page scrolls shows the last row whole.
    auto lastRowWholeAtTheEnd = [&] {
        // Goes to the top first, so that the end is reached by a fresh scroll wherever the table
        // stood before.
        table->setContentOffset({0, -table->adjustedContentInset().top});
        table->layoutIfNeeded();
        // The offset at which the content's end meets the bottom inset. Content 2000 high, an
        // inset of 34 and a table of 568 give 1466, and the visible part then ends at 1466 + 568 -
        // 34 = 2000.
        const double end =
            table->contentSize().height + table->adjustedContentInset().bottom - table->bounds().height();
        // For content shorter than the table the end would lie above the resting position at the
        // top, so the larger of the two is used.
        table->setContentOffset({0, std::max(end, -table->adjustedContentInset().top)});
        table->layoutIfNeeded();
        const ui::Rect last = table->rectForRow(ui::IndexPath::forRow(rows - 1, 0));
        return last.maxY() <=
               table->contentOffset().y + table->bounds().height() - table->adjustedContentInset().bottom + 0.5;
    };
    EXPECT_TRUE(lastRowWholeAtTheEnd());

    auto full = std::dynamic_pointer_cast<brivant::BVImageTableViewCell>(run.cell(8));
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(ui::simulateTap(*full->button()));
    run.harness.settle();
    auto viewer = screen->presentedViewController();
    ASSERT_NE(std::dynamic_pointer_cast<brivant::FullScreenImageViewController>(viewer), nullptr);
    // Closed without animation; the window is then laid out again, which is the moment when
    // measured heights could be lost.
    viewer->dismiss(false);
    run.harness.settle();
    run.harness.window->layoutIfNeeded();
    EXPECT_TRUE(lastRowWholeAtTheEnd()) << "after the viewer closed";
    EXPECT_TRUE(shows(10)) << "the video row scrolled to after the viewer closed";
    // Compared exactly and not within a tolerance: heights that are kept are the same numbers,
    // while even a slightly different new measurement fails.
    EXPECT_EQ(heights(), measured) << "the rows keep the heights they were measured with";

    std::vector<std::string> broken;
    for (const auto& line : diagnostics.lines) {
        if (line.find("breaking") != std::string::npos) {
            broken.push_back(line);
        }
    }
    // Comparing with an empty list, and not just its size, makes a failure print the offending
    // lines.
    EXPECT_EQ(broken, std::vector<std::string>{});
}
