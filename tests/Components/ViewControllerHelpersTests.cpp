/*
 * Checks the helpers that present alerts, sort and activity sheets, or that add and remove a
 * covering child on a view controller. Each test starts from a host screen in a visible window,
 * calls a helper on it, lets the presentation settle and then inspects what the host presents.
 * Choices are made by simulated taps, and the callbacks write into local variables that are
 * compared at the end. An alert has to be closed and settled before the next one is shown on the
 * same host. The shared application object is reset around each test because it records opened
 * URLs and holds the answer about which may be opened.
 */
#include "Components/ViewControllerHelpers.h"
#include "Steps/NetworkList/FilterSheet.h"

#include "Components/ErrorAlertComponents.h"
#include "Configuration/Localizations.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/ActivityViewController.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/PopoverPresentationController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using brivant::SortFieldItem;
using ui::AlertAction;
using ui::AlertController;

namespace {

// The host is a recording screen: its and its children's lifecycle events go to a log that take()
// hands out.
struct ViewControllerHelpers : vctest::WindowFixture {
    std::shared_ptr<vctest::RecordingScreen> host = screen("host");

    ViewControllerHelpers() {
        window->setRootViewController(host);
        window->makeKeyAndVisible();
        settle();
        // Drops the events of the host's own first appearance, so a later take() holds just what
        // the test caused.
        take();
        ui::Application::shared()->reset();
    }
    // The application object outlives the fixture; without this reset, a URL answer set by one
    // test would carry over into the next.
    ~ViewControllerHelpers() override { ui::Application::shared()->reset(); }

    // Settles first, so a presentation or dismissal in progress is finished before looking. The
    // result is null both when nothing is presented and when something other than an alert is,
    // which is why the tests also use it to check that an alert has closed.
    std::shared_ptr<AlertController> presentedAlert() {
        settle();
        return std::dynamic_pointer_cast<AlertController>(host->presentedViewController());
    }
    brivant::PopoverAnchor hostAnchor() const { return brivant::PopoverAnchor::view(host->view(), {}); }

    std::vector<std::string> actionTitles(const AlertController& alert) {
        std::vector<std::string> titles;
        for (const auto& action : alert.actions()) {
            // An untitled action is listed as "-" instead of being skipped, so positions in the
            // list match the indices used for taps.
            titles.push_back(action->title().value_or("-"));
        }
        return titles;
    }
};

} // namespace

TEST_F(ViewControllerHelpers, ErrorAlertTitleFollowsTheCodeAndOKOnlyCloses) {
    const auto& unauthorized = brivant::localizations::alert::unauthorizedTitle();
    const auto& generic = brivant::localizations::alert::errorTitle();
    // Two named authentication errors and the codes 401 and 403 get the unauthorized title. 402
    // lies between those two and gets the generic one, so the rule picks single codes and not a
    // range.
    struct Case {
        fnd::Error error;
        std::string title;
    } cases[] = {
        {fnd::URLError::make(fnd::URLError::userAuthenticationRequired), unauthorized},
        {fnd::URLError::make(fnd::URLError::userCancelledAuthentication), unauthorized},
        {fnd::URLError::make(401), unauthorized},
        {fnd::URLError::make(403), unauthorized},
        {fnd::URLError::make(402), generic},
        {fnd::Error::described("Other", 0, "No code here"), generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.error.code()));
        brivant::show(*host, c.error);
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->preferredStyle(), AlertController::Style::alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.error.localizedDescription());
        EXPECT_EQ(actionTitles(*alert), (std::vector<std::string>{brivant::localizations::alert::okTitle()}));
        EXPECT_TRUE(alert->simulateTap(0));
        // The host must be free again before the next round presents its alert. No handler was
        // passed here, so the tap has nothing to do but close.
        EXPECT_FALSE(presentedAlert());
    }

    int handled = 0;
    // With a handler, the one OK tap must run it exactly once. The count is read after settling,
    // so it does not matter whether the handler runs during the tap or after the dismissal.
    brivant::show(*host, fnd::URLError::make(500), [&] { ++handled; });
    ASSERT_TRUE(presentedAlert());
    EXPECT_TRUE(presentedAlert()->simulateTap(brivant::localizations::alert::okTitle()));
    settle();
    EXPECT_EQ(handled, 1);
}

TEST_F(ViewControllerHelpers, ConfirmationAlertReportsTheChoice) {
    // Both dialogs append to the same list, so the final comparison proves the order of the
    // answers and also that each dialog reported once.
    std::vector<bool> answers;
    auto record = [&](bool confirmed) { answers.push_back(confirmed); };

    // With no message and no button titles given, the message stays absent while the buttons fall
    // back to the localized cancel and confirm titles. The false selects the default style for the
    // confirming button.
    brivant::showConfirmationAlert(*host, "Leave?", std::nullopt, std::nullopt, std::nullopt, false, record);
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Leave?");
    EXPECT_FALSE(alert->message().has_value());
    EXPECT_EQ(actionTitles(*alert), (std::vector<std::string>{brivant::localizations::alert::cancelTitle(),
                                                              brivant::localizations::alert::confirmTitle()}));
    EXPECT_EQ(alert->actions()[0]->style(), AlertAction::Style::cancel);
    EXPECT_EQ(alert->actions()[1]->style(), AlertAction::Style::default_);
    EXPECT_TRUE(alert->simulateTap(brivant::localizations::alert::cancelTitle()));
    settle();

    brivant::showConfirmationAlert(*host, "Delete?", "All of it", "No", "Yes", true, record);
    alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "All of it");
    EXPECT_EQ(actionTitles(*alert), (std::vector<std::string>{"No", "Yes"}));
    // The true passed above changes only the style of the confirming button; its place after the
    // cancelling one stays the same.
    EXPECT_EQ(alert->actions()[1]->style(), AlertAction::Style::destructive);
    EXPECT_TRUE(alert->simulateTap("Yes"));
    settle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(ViewControllerHelpers, CoveringAndUncoveringFollowTheContainmentOrder) {
    auto child = screen("child");
    auto guideHost = host->view();
    // Four different margins and, below, four different insets make a mix-up of edges show in the
    // frame.
    guideHost->setDirectionalLayoutMargins({10, 20, 30, 40});
    brivant::addCovering(*host, child, brivant::ViewOrder::top(), guideHost->layoutMarginsGuide(), nullptr,
                         {1, 2, 3, 4});
    // The exact order matters: the appearance begins before the child moves to its parent and ends
    // after the move, so willAppear comes first and didAppear last.
    EXPECT_EQ(take(), (vctest::Log{"child.viewDidLoad", "child.willAppear", "child.willMove(parent)",
                                   "child.didMove(parent)", "child.didAppear"}));
    EXPECT_EQ(child->parent(), host);
    EXPECT_EQ(child->view()->superview(), guideHost);
    // If the autoresizing mask were still translated, its constraints would compete with the ones
    // that pin the child to the guide.
    EXPECT_FALSE(child->view()->translatesAutoresizingMaskIntoConstraints());
    // The constraints give the child its frame only when layout runs, so it is forced before the
    // frame is read. Left is 20 + 2 = 22 and top is 1; the width is 390 - 66 = 324 and the height
    // 844 - 4 = 840.
    guideHost->layoutIfNeeded();
    // Horizontally inside the margins, vertically the host's own edges, both inset.
    EXPECT_EQ(child->view()->frame(), ui::Rect(22, 1, 390 - 20 - 40 - 2 - 4, 844 - 1 - 3));

    brivant::removeCovering(*host, child);
    // Removal mirrors the covering: the disappearance starts before the child leaves its parent
    // and ends after it.
    EXPECT_EQ(take(),
              (vctest::Log{"child.willDisappear", "child.willMove(nil)", "child.didMove(nil)", "child.didDisappear"}));
    EXPECT_FALSE(child->parent());
    EXPECT_FALSE(child->view()->superview());
}

TEST_F(ViewControllerHelpers, SystemActionOpensOnlyWhatTheApplicationAccepts) {
    auto application = ui::Application::shared();
    // Replaces the application's answer so that a single scheme is turned down; other URLs count
    // as openable.
    application->setCanOpenURLAnswer([](const fnd::URL& url) { return url.scheme() != "refused"; });
    for (const std::string text : {"", "not a url", "refused://thing"}) {
        SCOPED_TRACE(text);
        auto result = brivant::performSystemAction(*host, text);
        ASSERT_FALSE(result.has_value());
        // The three inputs fail with the same error, which carries the text exactly as it was
        // given, even when it is empty.
        EXPECT_EQ(result.error(), brivant::SystemActionError::cannotOpenURL(text));
    }
    auto error = brivant::SystemActionError::cannotOpenURL("refused://thing").toError();
    EXPECT_EQ(error.localizedDescription(), brivant::localizedFormat("systemAction.cannotOpenURLError", std::nullopt,
                                                                     {std::string("refused://thing")}));
    EXPECT_EQ(brivant::alertComponents(error).title, brivant::localizations::alert::errorTitle());
    // Checked before the accepted URL is tried, so it covers the three refused texts alone.
    EXPECT_TRUE(application->openedURLs().empty());

    EXPECT_TRUE(brivant::performSystemAction(*host, "https://example.org/help").has_value());
    ASSERT_EQ(application->openedURLs().size(), 1u);
    EXPECT_EQ(application->openedURLs()[0].url.absoluteString(), "https://example.org/help");
}

TEST_F(ViewControllerHelpers, SortSheetListsTheOffersInOrderWithResetOnlyWhenGivenAndCancelLast) {
    std::vector<std::string> picked;
    // The last two flags say whether an ascending and a descending row are offered. "Hidden"
    // offers none, "Name" both and "Date" only the descending one, which makes three rows.
    std::vector<SortFieldItem> options = {
        {"1", "Hidden", false, false},
        {"2", "Name", true, true},
        {"3", "Date", false, true},
    };
    int cancelled = 0;
    brivant::showFilterSheet(
        *host, hostAnchor(), options, [&](const std::string& name) { picked.push_back("up " + name); },
        [&](const std::string& name) { picked.push_back("down " + name); }, nullptr,
        [&](AlertAction&) { ++cancelled; });
    auto sheet = presentedAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), AlertController::Style::actionSheet);
    EXPECT_EQ(sheet->title(), brivant::localizations::listSort::title());
    EXPECT_EQ(sheet->message(), brivant::localizations::listSort::message());
    auto up = [](const std::string& name) {
        return brivant::localizedFormat("listSort.ascendingFieldTitle", std::nullopt, {name});
    };
    auto down = [](const std::string& name) {
        return brivant::localizedFormat("listSort.descendingFieldTitle", std::nullopt, {name});
    };
    EXPECT_EQ(actionTitles(*sheet), (std::vector<std::string>{up("Name"), down("Name"), down("Date"),
                                                              brivant::localizations::alert::cancelTitle()}));
    // Compares symbols by their image data, as two lookups of one symbol need not give the same
    // object.
    auto symbolOf = [](const AlertAction& action) { return action.image() ? action.image()->pngData() : std::nullopt; };
    EXPECT_EQ(symbolOf(*sheet->actions()[0]), ui::Image::systemNamed("arrow.up")->pngData());
    EXPECT_EQ(symbolOf(*sheet->actions()[1]), ui::Image::systemNamed("arrow.down")->pngData());
    // Guards the two checks above: if neither symbol had any data, they would compare equal as two
    // empty values, and this line would fail.
    EXPECT_NE(symbolOf(*sheet->actions()[0]), symbolOf(*sheet->actions()[1]));
    EXPECT_EQ(sheet->actions()[3]->style(), AlertAction::Style::cancel);
    // Index 1 is the descending row of "Name", so the handler receives the plain field name and
    // not the localized row title.
    EXPECT_TRUE(sheet->simulateTap(1));
    settle();

    bool reset = false;
    brivant::showFilterSheet(
        *host, hostAnchor(), options, nullptr, nullptr, [&] { reset = true; }, nullptr);
    sheet = presentedAlert();
    ASSERT_TRUE(sheet);
    // The rows are listed even without handlers: three offers, then reset at index 3 and cancel at
    // index 4.
    ASSERT_EQ(sheet->actions().size(), 5u);
    EXPECT_EQ(sheet->actions()[3]->title(), brivant::localizations::listSort::resetTitle());
    EXPECT_EQ(sheet->actions()[3]->style(), AlertAction::Style::destructive);
    EXPECT_EQ(sheet->actions()[4]->style(), AlertAction::Style::cancel);
    EXPECT_TRUE(sheet->simulateTap(0)); // no ascending handler: only closes
    settle();
    EXPECT_FALSE(presentedAlert());
    // The tap on a row closed the previous sheet without a reset, so a new one is needed to reach
    // the reset row.
    brivant::showFilterSheet(
        *host, hostAnchor(), options, nullptr, nullptr, [&] { reset = true; }, nullptr);
    EXPECT_TRUE(presentedAlert()->simulateTap(3));
    settle();
    EXPECT_TRUE(reset);
    brivant::showFilterSheet(*host, hostAnchor(), options, nullptr, nullptr, nullptr,
                             [&](AlertAction&) { ++cancelled; });
    EXPECT_TRUE(presentedAlert()->simulateTap(brivant::localizations::alert::cancelTitle()));
    settle();
    // Of all the taps, one reached a sort handler and one a cancel handler: picking a row in the
    // first sheet did not count as cancelling.
    EXPECT_EQ(picked, (std::vector<std::string>{"down Name"}));
    EXPECT_EQ(cancelled, 1);
}

TEST_F(ViewControllerHelpers, ActivitySheetCarriesTheItems) {
    brivant::presentActivitySheet(*host, {std::string("shared text")}, ui::Rect(10, 20, 30, 40));
    settle();
    auto sheet = std::dynamic_pointer_cast<ui::ActivityViewController>(host->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    // The cast throws if the item is held as anything but a std::string, so the check covers the
    // type as well as the text.
    EXPECT_EQ(std::any_cast<std::string>(sheet->activityItems()[0]), "shared text");
}

TEST_F(ViewControllerHelpers, OnAPadTheSheetsPointAtTheirAnchor) {
    // Makes the device count as a pad until the end of the test; the sheets are then expected to
    // have a popover that needs an anchor.
    ui::ScopedDeviceIdiom pad(ui::UserInterfaceIdiom::pad);
    brivant::presentActivitySheet(*host, {std::string("x")}, ui::Rect(10, 20, 30, 40));
    settle();
    auto share = host->presentedViewController();
    ASSERT_TRUE(share && share->popoverPresentationController());
    EXPECT_EQ(share->popoverPresentationController()->sourceView(), host->view());
    EXPECT_EQ(share->popoverPresentationController()->sourceRect(), ui::Rect(10, 20, 30, 40));
    // Dismisses without animation and settles, since the host can present the next sheet only
    // after this one is gone.
    host->dismiss(false);
    settle();

    // The sort sheet points where it is told: the sort button, as a bar button item or a view.
    auto sortItem = ui::BarButtonItem::withTitle("Sort");
    brivant::showFilterSheet(*host, brivant::PopoverAnchor::barButtonItem(sortItem), {{"1", "Name", true, false}},
                             nullptr, nullptr, nullptr, nullptr);
    auto sheet = presentedAlert();
    ASSERT_TRUE(sheet && sheet->popoverPresentationController());
    EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), sortItem);
    host->dismiss(false);
    settle();
    auto sortButton = ui::View::create(ui::Rect(300, 60, 32, 36));
    host->view()->addSubview(sortButton);
    // The rectangle is in the button's own coordinates, so the bounds are passed and the result
    // starts at (0, 0), not at the button's place (300, 60) in the host.
    brivant::showFilterSheet(*host, brivant::PopoverAnchor::view(sortButton, sortButton->bounds()),
                             {{"1", "Name", true, false}}, nullptr, nullptr, nullptr, nullptr);
    sheet = presentedAlert();
    ASSERT_TRUE(sheet && sheet->popoverPresentationController());
    EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), sortButton);
    EXPECT_EQ(sheet->popoverPresentationController()->sourceRect(), ui::Rect(0, 0, 32, 36));
}
