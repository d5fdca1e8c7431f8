/*
 * Puts navigation bars, tab bars, alerts and a search bar on a phone-sized window, compares the
 * drawn screens with stored reference images and then operates them by taps and typing. Two
 * fixtures build the screens, one with tabs around a pushed page and one with a plain page to
 * present alerts on. Presentations and pushes are not animated, but the harness still has to
 * settle and the window to be laid out before frames are read. Where a test compares an image it
 * does so before the next tap, since the tap changes the screen.
 */
#include "support/ReferenceImage.h"
#include "support/SourceTree.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/SearchController.h"
#include "ui/TabBarController.h"
#include "ui/TextField.h"
#include "ui/TextMeasurement.h"
#include "ui/TouchDelivery.h"
#include "ui/TypingSimulation.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

const std::filesystem::path chromeReferenceDirectory = testsupport::sourcePath("tests/platform/ui/reference");

// The name completes the reference image's name, so each appearance is compared with its own
// picture.
struct ChromeAppearance {
    const char* name;
    UserInterfaceStyle style;
};

const ChromeAppearance chromeAppearances[] = {{"light", UserInterfaceStyle::light}, {"dark", UserInterfaceStyle::dark}};

// A screen with a body text, so that what covers it shows.
std::shared_ptr<ViewController> chromePage(const std::string& title, const std::string& text) {
    auto controller = std::make_shared<ViewController>();
    controller->setTitle(title);
    auto& view = controller->view();
    view->setBackgroundColor(Color::systemBackground());
    auto label = Label::create(text);
    label->setTextColor(Color::label());
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(label);
    // The top hangs on the safe area, so the text moves down when a bar above it grows. The search
    // test relies on this when it compares the text's top with the bar's bottom. The trailing
    // constant is negative because it moves the edge inwards.
    LayoutConstraint::activate({
        label->topAnchor().constraintEqualTo(view->safeAreaLayoutGuide()->topAnchor(), 16),
        label->leadingAnchor().constraintEqualTo(view->leadingAnchor(), 16),
        label->trailingAnchor().constraintEqualTo(view->trailingAnchor(), -16),
    });
    return controller;
}

// A window with two tabs, the first holding a navigation stack of "Settings" and the pushed
// "Details". The button actions capture this fixture's address to write to the pressed list, so it
// must not be copied or moved while they can run.
struct ChromeFixture : vctest::WindowHarness {
    std::shared_ptr<NavigationController> navigation = NavigationController::create(chromePage("Settings", "Root"));
    std::shared_ptr<ViewController> details = chromePage("Details", "A pushed screen under a large title.");
    std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
    std::shared_ptr<BarButtonItem> edit = BarButtonItem::system(BarButtonItem::SystemItem::edit);
    std::shared_ptr<BarButtonItem> add = BarButtonItem::withImage(Image::systemNamed("arrow.up"));
    std::vector<std::string> pressed;

    explicit ChromeFixture(UserInterfaceStyle style) {
        window = Window::create(Rect(0, 0, 320, 568));
        auto traits = window->traitCollection();
        traits.userInterfaceStyle = style;
        // The scale is fixed along with the style, so the reference images do not depend on the
        // default traits. Both are set before any controller is in the window.
        traits.displayScale = 1;
        window->setTraitCollection(traits);
        navigation->navigationBar().setPrefersLargeTitles(true);
        navigation->tabBarItem()->setTitle("Photos");
        navigation->tabBarItem()->setImage(Image::systemNamed("photo"));
        auto other = chromePage("More", "Another tab");
        other->tabBarItem()->setImage(Image::systemNamed("ellipsis.circle"));
        tabs->setViewControllers({navigation, other}, false);
        edit->setAction(Action("edit", [this] { pressed.push_back("edit"); }));
        add->setAction(Action("add", [this] { pressed.push_back("add"); }));
        // The first item of the list stands outermost, so edit is at the right edge and add to its
        // left.
        details->navigationItem().setRightBarButtonItems({edit, add});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        // The push comes once the window is visible, so there is a previous screen for the back
        // button to name.
        navigation->pushViewController(details, false);
        settle();
        window->layoutIfNeeded();
    }
};

// Shows the alert over the window's root controller and hands it back. Button frames are
// meaningful after this call, because it settles the presentation and lays out the window.
std::shared_ptr<AlertController> presentAlert(vctest::WindowHarness& harness,
                                              const std::shared_ptr<AlertController>& alert) {
    harness.window->rootViewController()->present(alert, false);
    harness.settle();
    harness.window->layoutIfNeeded();
    return alert;
}

// The window for the alert tests, with one page and no bars. Its text lets the reference images
// show the dimming around the alert.
struct AlertScreenFixture : vctest::WindowHarness {
    explicit AlertScreenFixture(UserInterfaceStyle style) {
        window = Window::create(Rect(0, 0, 320, 568));
        auto traits = window->traitCollection();
        traits.userInterfaceStyle = style;
        traits.displayScale = 1;
        window->setTraitCollection(traits);
        window->setRootViewController(chromePage("Root", "The screen under the alert, dimmed."));
        window->makeKeyAndVisible();
        settle();
    }
};

} // namespace

TEST(NavigationBarChrome, ShowsTheBackButtonBarItemsAndALargeTitleAsTheReference) {
    for (const ChromeAppearance& appearance : chromeAppearances) {
        // A new fixture for each appearance is needed because the taps at the end of the loop pop
        // the pushed page.
        ChromeFixture chrome(appearance.style);
        auto& bar = chrome.navigation->navigationBar();
        EXPECT_EQ(bar.displayedBackTitle(), "Settings") << "the previous screen's title";
        ASSERT_FALSE(bar.backButton()->isHidden());
        EXPECT_EQ(bar.largeTitleLabel()->text(), "Details");
        auto editView = bar.viewForItem(chrome.edit), addView = bar.viewForItem(chrome.add);
        ASSERT_TRUE(editView && addView);
        EXPECT_GT(editView->frame().minX(), addView->frame().minX()) << "the first item stands at the edge";
        // The bar is 320 wide and keeps a margin of 16, so the edit button should end at 304.
        EXPECT_NEAR(editView->frame().maxX(), bar.bounds().width() - 16, 0.5);
        testsupport::expectMatchesReference(*chrome.window, chromeReferenceDirectory,
                                            std::string("navigation-tabs-") + appearance.name);

        // This taps the control itself, in contrast to the search test, where touches are
        // delivered at a point of the window.
        EXPECT_TRUE(simulateTap(*std::static_pointer_cast<Control>(editView)));
        EXPECT_EQ(chrome.pressed, std::vector<std::string>{"edit"});
        EXPECT_TRUE(simulateTap(*bar.backButton())) << "the drawn back button pops";
        chrome.settle();
        chrome.window->layoutIfNeeded();
        EXPECT_EQ(chrome.navigation->topViewController(), chrome.navigation->viewControllers().front());
        EXPECT_TRUE(bar.backButton()->isHidden());
    }
}

TEST(NavigationBarChrome, ALargeTitleTooWideForASmallPhoneShrinksBeforeItIsCut) {
    ChromeFixture chrome(UserInterfaceStyle::light);
    auto& bar = chrome.navigation->navigationBar();
    struct Case {
        std::string title;
        bool shrinks;
        bool whole;
    };
    // The three titles cover the three outcomes: it fits at full size, it fits once shrunk, or it
    // is still too wide at the smallest size and gets cut.
    for (const Case& c : {Case{"Details", false, true}, Case{"Every kind of row", true, true},
                          Case{"A screen title far too long to fit a phone's bar even at a smaller size", true, false}}) {
        SCOPED_TRACE(c.title);
        chrome.details->setTitle(c.title);
        chrome.settle();
        chrome.window->layoutIfNeeded();
        const auto& label = *bar.largeTitleLabel();
        ASSERT_EQ(label.text(), c.title);
        double scale = label.actualScaleFactor();
        EXPECT_EQ(scale < 1, c.shrinks);
        // The title may shrink to 0.7 of its font size and no further, which is why the longest
        // one cannot be drawn whole.
        EXPECT_GE(scale, 0.7);
        // The title is measured anew at the scaled font size, so the check does not rely on the
        // label's own view of whether it fits.
        double drawnWidth = measureText(c.title, label.font().withSize(label.font().pointSize() * scale), 0, 1).size.width;
        EXPECT_EQ(drawnWidth <= label.bounds().width(), c.whole)
            << drawnWidth << " points drawn in " << label.bounds().width();
    }
}

TEST(NavigationBarChrome, BackTitlesFallBackToBack) {
    ChromeFixture chrome(UserInterfaceStyle::light);
    auto& bar = chrome.navigation->navigationBar();
    auto root = chrome.navigation->viewControllers().front();
    // The back title is chosen in order: the previous screen's own back button title, then its
    // title if there is room for it, then "Back". The steps below take these away one by one.
    root->navigationItem().setBackButtonTitle("Home");
    EXPECT_EQ(bar.displayedBackTitle(), "Home");
    // The explicit title has to be cleared first, or it would hide the effect of the long screen
    // title.
    root->navigationItem().setBackButtonTitle(std::nullopt);
    root->setTitle("A title far too long to stand beside the one in the middle");
    EXPECT_EQ(bar.displayedBackTitle(), "Back");
    root->setTitle(std::nullopt);
    EXPECT_EQ(bar.displayedBackTitle(), "Back");
    chrome.details->navigationItem().setLeftBarButtonItem(BarButtonItem::withTitle("Close"));
    // Unlike the back title, the button's visibility is read after a layout pass, so the bar is
    // marked and laid out first.
    chrome.navigation->navigationBar().setNeedsLayout();
    chrome.window->layoutIfNeeded();
    EXPECT_TRUE(bar.backButton()->isHidden()) << "left items take the back button's place";
}

TEST(TabBarChrome, DrawsEachItemInItsPartWithTheSelectedOneTinted) {
    ChromeFixture chrome(UserInterfaceStyle::light);
    auto& bar = chrome.tabs->tabBar();
    auto items = bar.items();
    ASSERT_EQ(items.size(), 2u);
    // Two items share the width of 320 equally, 160 each, over the full height of the bar.
    EXPECT_EQ(bar.frameForItem(items[0]), Rect(0, 0, 160, TabBar::defaultHeight));
    EXPECT_EQ(bar.frameForItem(items[1]), Rect(160, 0, 160, TabBar::defaultHeight));
    auto image = renderToImage(bar, 1);
    ASSERT_TRUE(image);
    // Finds the pixel with the smallest sum of channels between two columns, the second one
    // excluded. The search starts from white, so an area with nothing drawn gives white back. The
    // darkest pixel lies inside a glyph, where its colour is least mixed with the background.
    auto darkest = [&](double fromX, double toX) {
        Bitmap::Pixel best{255, 255, 255, 255};
        for (int y = 0; y < image->bitmap().height(); ++y) {
            for (int x = int(fromX); x < int(toX); ++x) {
                auto p = image->bitmap().pixel(x, y);
                if (p.red + p.green + p.blue < best.red + best.green + best.blue) {
                    best = p;
                }
            }
        }
        return best;
    };
    auto selected = darkest(0, 160), other = darkest(160, 320);
    // A blue tint has far more blue than red, while in a grey the two are nearly equal. The wide
    // margins leave room for smoothing and for greys that are slightly tinted.
    EXPECT_GT(selected.blue, selected.red + 100) << "the selected tab in the tint colour";
    EXPECT_LT(std::abs(other.blue - other.red), 40) << "the other tab in grey";
}

TEST(AlertChrome, AnAlertWithATextFieldAndTwoActionsMatchesTheReference) {
    for (const ChromeAppearance& appearance : chromeAppearances) {
        AlertScreenFixture screen(appearance.style);
        std::vector<std::string> handled;
        auto alert = AlertController::create("Rename", "Give the document a new name.", AlertController::Style::alert);
        alert->addTextField([](TextField& field) { field.setPlaceholder("Name"); });
        alert->addAction(AlertAction::create("Cancel", AlertAction::Style::cancel,
                                             [&](AlertAction&) { handled.push_back("Cancel"); }));
        alert->addAction(AlertAction::create("Rename", AlertAction::Style::default_,
                                             [&](AlertAction&) { handled.push_back("Rename"); }));
        presentAlert(screen, alert);
        // Buttons are looked up by the order in which their actions were added, here cancel at 0
        // and rename at 1, and not by their place on screen.
        auto cancel = alert->buttonForAction(0), rename = alert->buttonForAction(1);
        ASSERT_TRUE(cancel && rename);
        // A frame is relative to its superview. Converting to the window makes positions
        // comparable wherever the buttons and the text field are nested.
        auto inWindow = [&](const std::shared_ptr<Button>& button) {
            return button->convertTo(button->bounds(), screen.window);
        };
        EXPECT_LT(inWindow(cancel).minX(), inWindow(rename).minX()) << "side by side, the cancel action first";
        EXPECT_EQ(inWindow(cancel).minY(), inWindow(rename).minY());
        // An empty rectangle converts to the field's origin, which is enough to compare the tops.
        EXPECT_GT(inWindow(cancel).minY(), alert->textFields()[0]->convertTo(Rect(), screen.window).minY());
        testsupport::expectMatchesReference(*screen.window, chromeReferenceDirectory,
                                            std::string("alert-") + appearance.name);
        EXPECT_TRUE(alert->simulateTap("Rename"));
        screen.settle();
        // One entry proves that the tapped action's handler ran once and that dismissing the alert
        // did not run the cancel handler.
        EXPECT_EQ(handled, std::vector<std::string>{"Rename"});
    }
}

TEST(AlertChrome, AnActionSheetKeepsItsCancelActionApartAsTheReference) {
    for (const ChromeAppearance& appearance : chromeAppearances) {
        AlertScreenFixture screen(appearance.style);
        auto sheet = AlertController::create("Photo", "What should happen to it?", AlertController::Style::actionSheet);
        // Cancel is added first yet has to appear last. From top to bottom the indices are 1 for
        // share, 2 for delete and then 0 for cancel.
        sheet->addAction(AlertAction::create("Cancel", AlertAction::Style::cancel));
        sheet->addAction(AlertAction::create("Share", AlertAction::Style::default_));
        sheet->addAction(AlertAction::create("Delete", AlertAction::Style::destructive));
        presentAlert(screen, sheet);
        auto frame = [&](std::size_t i) {
            auto button = sheet->buttonForAction(i);
            return button->convertTo(button->bounds(), screen.window);
        };
        EXPECT_GT(frame(0).minY(), frame(2).maxY()) << "the cancel action below the others";
        EXPECT_LT(frame(1).minY(), frame(2).minY());
        EXPECT_NE(sheet->buttonForAction(0)->superview(), sheet->buttonForAction(1)->superview()) << "a card apart";
        // The sheet ends 8 above the bottom of the 568 high window, so the cancel button's lower
        // edge is at 560.
        EXPECT_NEAR(frame(0).maxY(), 568 - 8, 0.5);
        testsupport::expectMatchesReference(*screen.window, chromeReferenceDirectory,
                                            std::string("action-sheet-") + appearance.name);
    }
}

TEST(AlertChrome, ATapReachesOnlyAnActionOnScreen) {
    AlertScreenFixture screen(UserInterfaceStyle::light);
    auto alert = AlertController::create("Stacked", std::nullopt, AlertController::Style::alert);
    int taps = 0;
    for (const char* title : {"One", "Two", "Three"}) {
        alert->addAction(AlertAction::create(title, AlertAction::Style::default_, [&](AlertAction&) { ++taps; }));
    }
    // This early tap must not run the handler either, since the count at the end is 1 for the
    // later tap on "Three".
    EXPECT_FALSE(alert->simulateTap("Two")) << "not presented: nothing drawn to tap";
    presentAlert(screen, alert);
    // The second button starts where the first one ends or below it, with half a point allowed for
    // rounding.
    EXPECT_LT(alert->buttonForAction(0)->frame().maxY(), alert->buttonForAction(1)->frame().minY() + 0.5)
        << "three actions stack";
    EXPECT_TRUE(alert->simulateTap("Three"));
    screen.settle();
    EXPECT_EQ(taps, 1);
}

namespace {

// Counts what the search asks of the screen, and shows the typed text on its results screen.
struct SearchingScreen : SearchResultsUpdating {
    std::shared_ptr<ViewController> page = chromePage("Harbours", "Every harbour of the coast.");
    std::shared_ptr<ViewController> results = chromePage("", "Harbours named like the text");
    std::shared_ptr<SearchController> search = SearchController::create(results);
    std::vector<std::string> updates;

    void updateSearchResults(SearchController& controller) override {
        // An empty field reports no text at all, which is recorded as an empty string so that it
        // shows up in the list of updates.
        updates.push_back(controller.searchBar()->text().value_or(""));
    }
};

// Where the view shows in the window.
Rect inWindow(const View& view) {
    return view.convertTo(view.bounds(), nullptr);
}

// Taps the middle of the view's area as a touch on the window, so whatever covers the view there
// would get the touch instead. The result is that of the delivery.
bool touch(Window& window, const View& view) {
    auto area = inWindow(view);
    return TouchDelivery(window.shared_from_this()).tap({area.midX(), area.midY()});
}

} // namespace

TEST(NavigationBarChrome, ASearchBarUnderTheTitleTakesTypingClearingAndCancelByTouch) {
    for (const ChromeAppearance& appearance : chromeAppearances) {
        ChromeFixture chrome(appearance.style);
        auto searching = std::make_shared<SearchingScreen>();
        // The updater is set before the page is pushed, so updates are recorded from the start of
        // the search.
        searching->search->setSearchResultsUpdater(searching);
        searching->page->navigationItem().setSearchController(searching->search);
        searching->page->navigationItem().setRightBarButtonItem(chrome.edit);
        chrome.navigation->pushViewController(searching->page, false);
        chrome.settle();
        chrome.window->layoutIfNeeded();
        auto& bar = chrome.navigation->navigationBar();
        auto searchBar = searching->search->searchBar();
        auto field = searchBar->searchTextField();
        // The search bar sits in the navigation bar itself and not in the page's view, so it adds
        // to the bar's height below.
        ASSERT_EQ(searchBar->superview().get(), &bar);
        EXPECT_EQ(bar.frame().height(), NavigationBar::largeTitleHeight + NavigationBar::searchBarHeight);
        EXPECT_GE(inWindow(*field).minY(), inWindow(*bar.largeTitleLabel()).maxY()) << "under the title";
        EXPECT_LE(inWindow(*field).maxY(), inWindow(bar).maxY());
        // The first subview of the page is the label that chromePage added.
        EXPECT_GE(inWindow(*searching->page->view()->subviews().front()).minY(), inWindow(bar).maxY())
            << "the screen's text starts below the search bar";
        testsupport::expectMatchesReference(*chrome.window, chromeReferenceDirectory,
                                            std::string("navigation-search-") + appearance.name);

        ASSERT_TRUE(touch(*chrome.window, *field));
        chrome.settle();
        chrome.window->layoutIfNeeded();
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_TRUE(searching->search->isActive());
        EXPECT_TRUE(bar.largeTitleLabel()->isHidden() && bar.backButton()->isHidden() &&
                    bar.viewForItem(chrome.edit)->isHidden())
            << "the active search hides the title, the back button and the items";
        // With the title hidden the bar shrinks to the search bar's height, and it gets both parts
        // back after cancelling.
        EXPECT_EQ(bar.frame().height(), NavigationBar::searchBarHeight);
        EXPECT_FALSE(searchBar->cancelButton()->isHidden());
        // A view without a window is not on screen, so this tells whether the results are shown
        // without looking at pixels.
        EXPECT_EQ(searching->results->view()->window(), nullptr) << "no results before any text";

        ASSERT_TRUE(typeText(*field, "quay"));
        chrome.settle();
        chrome.window->layoutIfNeeded();
        EXPECT_NE(searching->results->view()->window(), nullptr) << "the results show once text is typed";
        // The results start right at the bottom of the shrunken bar, with neither a gap nor an
        // overlap.
        EXPECT_EQ(inWindow(*searching->results->view()).minY(), inWindow(bar).maxY());
        testsupport::expectMatchesReference(*chrome.window, chromeReferenceDirectory,
                                            std::string("navigation-searching-") + appearance.name);

        // The clear button stands at the field's end while there is text.
        auto clear = field->clearButtonRect(field->bounds());
        auto clearInWindow = field->convertTo(clear, nullptr);
        EXPECT_TRUE(TouchDelivery(chrome.window).tap({clearInWindow.midX(), clearInWindow.midY()}));
        EXPECT_EQ(searchBar->text(), std::nullopt);
        EXPECT_TRUE(searching->search->isActive()) << "clearing keeps the search";

        // Typing again gives the cancel button some text to remove, otherwise the empty field
        // after cancelling would prove nothing.
        ASSERT_TRUE(typeText(*field, "ea"));
        ASSERT_TRUE(touch(*chrome.window, *searchBar->cancelButton()));
        chrome.settle();
        chrome.window->layoutIfNeeded();
        EXPECT_FALSE(searching->search->isActive());
        EXPECT_FALSE(field->isFirstResponder());
        EXPECT_EQ(searchBar->text(), std::nullopt);
        EXPECT_TRUE(searchBar->cancelButton()->isHidden());
        EXPECT_EQ(searching->results->view()->window(), nullptr) << "the results go with the search";
        EXPECT_FALSE(bar.largeTitleLabel()->isHidden());
        EXPECT_EQ(bar.frame().height(), NavigationBar::largeTitleHeight + NavigationBar::searchBarHeight);
        // There is one entry before any typing, four while "quay" grows letter by letter, an empty
        // one for the clear button and two for "ea". The list ends there, so cancelling empties
        // the field without reporting another update.
        EXPECT_EQ(searching->updates, (std::vector<std::string>{"", "q", "qu", "qua", "quay", "", "e", "ea"}));
    }
}
