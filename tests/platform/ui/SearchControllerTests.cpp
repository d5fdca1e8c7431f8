/*
 * Drives search bars through simulated typing and button taps and checks what the search
 * controller, its results updater and the delegates are told, and in which order. The helper
 * classes append their callbacks to lists of strings, so one comparison covers both content and
 * order. Tests that type put the bar into a key window first and keep that window until they end.
 * The token and bookmark tests work on a bar or field without a window.
 */
#include "ui/NavigationItem.h"
#include "ui/SearchController.h"
#include "ui/TypingSimulation.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

class Searcher : public SearchResultsUpdating, public SearchControllerDelegate {
public:
    std::vector<std::string> calls;
    void updateSearchResults(SearchController& controller) override {
        calls.push_back("update " + controller.searchBar()->text().value_or("<none>"));
    }
    void willPresentSearchController(SearchController& c) override { record("willPresent", c); }
    void didPresentSearchController(SearchController& c) override { record("didPresent", c); }
    void willDismissSearchController(SearchController& c) override { record("willDismiss", c); }
    void didDismissSearchController(SearchController& c) override { record("didDismiss", c); }

private:
    // Notes isActive() at the moment of the callback, so the list also shows between which two
    // calls the state flips.
    void record(const std::string& call, SearchController& c) {
        calls.push_back(call + (c.isActive() ? " active" : " inactive"));
    }
};

// The bar at the top of a shown window, where typing reaches it.
std::shared_ptr<Window> showInAWindow(const std::shared_ptr<SearchBar>& bar) {
    auto window = Window::create(Rect(0, 0, 320, 200));
    bar->setFrame(Rect(0, 0, 320, 56));
    window->addSubview(bar);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Returned so that the caller holds an owner of the window while it types.
    return window;
}

class BookmarkDelegate : public SearchBarDelegate {
public:
    int bookmarks = 0;
    void searchBarBookmarkButtonClicked(SearchBar&) override { ++bookmarks; }
};

} // namespace

TEST(SearchController, TypingPresentsAndUpdatesAndCancelDismisses) {
    auto controller = SearchController::create();
    auto searcher = std::make_shared<Searcher>();
    // One object is both updater and delegate, so the two kinds of call land in one list and their
    // order relative to each other can be compared.
    controller->setSearchResultsUpdater(searcher);
    controller->setDelegate(searcher);
    NavigationItem item;
    item.setSearchController(controller);
    EXPECT_EQ(item.searchController(), controller);

    auto bar = controller->searchBar();
    auto window = showInAWindow(bar);

    bar->searchTextField()->insertToken({nullptr, "Shoes", fnd::Any("shoes")}, 0);
    ASSERT_TRUE(typeText(*bar->searchTextField(), "ab"));
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    bar->tapCancelButton();
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(bar->text(), std::nullopt);
    EXPECT_TRUE(bar->searchTextField()->tokens().empty());
    // The first update falls between willPresent and didPresent, before a character has arrived;
    // then "ab" gives one update per character. The cancel clears the text without a further
    // update.
    EXPECT_EQ(searcher->calls,
              (std::vector<std::string>{"willPresent inactive", "update <none>", "didPresent active", "update a",
                                        "update ab", "willDismiss active", "didDismiss inactive"}));
}

TEST(SearchController, EndedByTheAppTheSearchStopsEditingKeepsItsTextAndBeginsAgainOnTheNextEdit) {
    auto controller = SearchController::create();
    auto bar = controller->searchBar();
    auto window = showInAWindow(bar);
    ASSERT_TRUE(typeText(*bar->searchTextField(), "ab"));

    // Unlike a tap on cancel, ending the search this way leaves "ab" in the bar.
    controller->setActive(false);
    EXPECT_FALSE(bar->searchTextField()->isFirstResponder()) << "the keyboard goes";
    EXPECT_FALSE(bar->searchTextField()->isEditing());
    EXPECT_FALSE(bar->showsCancelButton());
    EXPECT_EQ(bar->text(), "ab");

    // Taking focus is enough to begin the search again; no character has to be typed.
    ASSERT_TRUE(bar->searchTextField()->becomeFirstResponder());
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
}

TEST(SearchController, TokensKeepTheirRepresentedObjects) {
    auto field = SearchBar::create()->searchTextField();
    field->setText("rose garden");
    // Index 5 is past the end of an empty token list, so the token is appended. "Count" then goes
    // in at 0 and moves "Flowers" to index 1.
    field->insertToken({nullptr, "Flowers", fnd::Any("flowers")}, 5);
    field->insertToken({nullptr, "Count", fnd::Any(3)}, 0);
    ASSERT_EQ(field->tokens().size(), 2u);
    EXPECT_EQ(field->tokens()[0].text, "Count");
    ASSERT_TRUE(field->tokens()[1].representedObject.getIf<std::string>());
    EXPECT_EQ(*field->tokens()[1].representedObject.getIf<std::string>(), "flowers");
    EXPECT_EQ(field->tokens()[0].representedObject.getIf<std::string>(), nullptr) << "a number is no text";

    // Covers the typed text alone; the two tokens in front of it are not part of it.
    TextRange typed = field->textualRange();
    EXPECT_EQ(field->text(typed), "rose garden");
    // "rose " becomes a token at the front.
    field->replaceTextualPortion({{0}, {5}}, {nullptr, "Rose", fnd::Any("rose")}, 0);
    // The range 0 to 5 takes the space along with "rose", so no blank is left before "garden". The
    // tokens are now Rose, Count, Flowers.
    EXPECT_EQ(field->text(), "garden");
    ASSERT_EQ(field->tokens().size(), 3u);
    ASSERT_TRUE(field->tokens()[0].representedObject.getIf<std::string>());
    EXPECT_EQ(*field->tokens()[0].representedObject.getIf<std::string>(), "rose");
    // Takes out "Count". Two tokens remain, so index 7 is out of range and the second call changes
    // nothing.
    field->removeToken(1);
    field->removeToken(7);
    ASSERT_EQ(field->tokens().size(), 2u);
    EXPECT_EQ(field->tokens()[1].text, "Flowers");
}

TEST(SearchController, BookmarkButtonReachesTheDelegateOnlyWhenShown) {
    auto bar = SearchBar::create();
    auto delegate = std::make_shared<BookmarkDelegate>();
    bar->setDelegate(delegate);
    // Tapped while the button is not shown, so it must not count: the total at the end is 1, not
    // 2.
    bar->tapBookmarkButton();
    bar->setShowsBookmarkButton(true);
    bar->setBookmarkImage(Image::systemNamed("arrow.up.arrow.down"));
    bar->tapBookmarkButton();
    EXPECT_EQ(delegate->bookmarks, 1);
    EXPECT_TRUE(bar->bookmarkImage());
}

namespace {

// The screen side of a search bar: what reaches the bar's own delegate.
class BarEvents : public SearchBarDelegate {
public:
    std::vector<std::string> calls;
    void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("begin"); }
    void searchBarTextDidChange(SearchBar&, const std::string& text) override { calls.push_back("change " + text); }
    void searchBarSearchButtonClicked(SearchBar&) override { calls.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar& bar) override {
        calls.push_back("cancel " + bar.text().value_or("<none>"));
    }
};

} // namespace

TEST(SearchController, TheBarsOwnDelegateHearsEveryEventAfterTheController) {
    auto controller = SearchController::create(std::make_shared<ViewController>());
    // Having a results controller does not turn this on by itself; it has to be set.
    EXPECT_FALSE(controller->showsSearchResultsController());
    controller->setShowsSearchResultsController(true);
    EXPECT_TRUE(controller->showsSearchResultsController());
    auto searcher = std::make_shared<Searcher>();
    controller->setSearchResultsUpdater(searcher);
    auto events = std::make_shared<BarEvents>();
    auto bar = controller->searchBar();
    // Set after the controller has its bar. The updater still gets its calls below, so the
    // screen's delegate does not displace the controller.
    bar->setDelegate(events);

    auto window = showInAWindow(bar);
    ASSERT_TRUE(typeText(*bar->searchTextField(), "a"));
    EXPECT_TRUE(controller->isActive());
    bar->tapSearchButton();
    // The controller clears the text before the delegate hears of the cancel.
    bar->tapCancelButton();
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(events->calls, (std::vector<std::string>{"begin", "change a", "search", "cancel <none>"}));
    // Neither the search button nor the cancel adds an update.
    EXPECT_EQ(searcher->calls, (std::vector<std::string>{"update <none>", "update a"}));
}
