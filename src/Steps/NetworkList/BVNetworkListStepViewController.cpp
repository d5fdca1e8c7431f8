/*
 * Turns what the user does on the list screen into query values on the step, and shows the rows
 * that come back. Typing, the search key, cancel, a chosen suggestion and the sort sheet change
 * the step's query first and call loadContent after that; the answer's rows reach the table
 * through update. The query lives in the step, while the screen keeps the views and the
 * subscription to the search text. Callbacks stored for later hold the screen weakly and do
 * nothing once it is gone.
 */
#include "Steps/NetworkList/BVNetworkListStepViewController.h"

#include "Components/ViewControllerHelpers.h"
#include "Configuration/Localizations.h"
#include "Steps/NetworkList/FilterSheet.h"
#include "dispatch/Queue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UnicodeText.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/RefreshControl.h"
#include "ui/SearchTextField.h"
#include "ui/TextField.h"

#include <utility>

namespace brivant {

namespace {

constexpr const char* sortSymbol = "arrow.up.arrow.down";
// What a screen reader says for the sort button, which shows only its symbol.
constexpr const char* sortLabel = "Sort";

// Spaces and tabs only: line breaks stay.
std::string trimmingSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    // The last position is inclusive, hence the + 1: with two spaces before "tea" and one after
    // it, first is 2 and the last kept character is at 4, so 3 characters are copied.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Gives null when the screen is gone or is of another type, so the result has to be tested before
// use.
std::shared_ptr<BVNetworkListStepViewController> networkListScreen(const std::weak_ptr<ui::ViewController>& weak) {
    return std::dynamic_pointer_cast<BVNetworkListStepViewController>(weak.lock());
}

} // namespace

BVNetworkListStepViewController::BVNetworkListStepViewController(std::shared_ptr<BVNetworkListStep> networkListStep)
    : BVListStepViewController(std::move(networkListStep)), stateView_(StateView::create()),
      filterProgressIndicator_(ProgressIndicator::create()) {}

// Null when the list screen's step is not a network list step; the methods here test for that
// before they touch it.
std::shared_ptr<BVNetworkListStep> BVNetworkListStepViewController::remoteContentStep() const {
    return std::dynamic_pointer_cast<BVNetworkListStep>(bvStep());
}

// Needs both the switch and a path. viewDidLoad relies on this when it dereferences the path
// without a test of its own.
bool BVNetworkListStepViewController::showsSuggestions() const {
    auto step = remoteContentStep();
    return step && step->areSearchSuggestionsEnabled() && step->searchSuggestionsURLPath();
}

void BVNetworkListStepViewController::viewDidLoad() {
    BVListStepViewController::viewDidLoad();
    // The refresh control belongs to this screen's table, so an action that held the screen
    // strongly would keep both alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto refresh = ui::RefreshControl::create();
    refresh->addAction(ui::Action("reloadContent",
                                  [weak] {
                                      if (auto screen = networkListScreen(weak)) {
                                          screen->reloadContent();
                                      }
                                  }),
                       ui::ControlEvents::valueChanged);
    tableView()->setRefreshControl(refresh);
    stateView_->setTranslatesAutoresizingMaskIntoConstraints(true);
    auto step = remoteContentStep();
    if (step && step->isSearchEnabled()) {
        setDefinesPresentationContext(true);
        auto self = std::static_pointer_cast<BVNetworkListStepViewController>(shared_from_this());
        if (showsSuggestions()) {
            auto suggestions = std::make_shared<BVSearchSuggestionsViewController>(
                *step->searchSuggestionsURLPath(), step->session(), step->services(),
                [weak](const BVSearchSuggestionsViewController::Suggestion& suggestion) {
                    if (auto screen = networkListScreen(weak)) {
                        screen->didSelectSuggestion(suggestion);
                    }
                });
            // The suggestions screen is both what the search controller displays and what it tells
            // of text changes. This screen hears from it only through the callback above, when a
            // row is chosen.
            networkSearchController_ = ui::SearchController::create(suggestions);
            networkSearchController_->setShowsSearchResultsController(true);
            networkSearchController_->setSearchResultsUpdater(suggestions);
        } else {
            networkSearchController_ = ui::SearchController::create();
        }
        // The rows found land in this screen's own table, so it must stay visible during a search.
        networkSearchController_->setObscuresBackgroundDuringPresentation(false);
        const auto& bar = networkSearchController_->searchBar();
        bar->setDelegate(self);
        networkSearchController_->setDelegate(self);
        const auto& field = bar->searchTextField();
        field->setClearButtonMode(ui::TextFieldViewMode::never);
        field->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
        field->setAutocorrectionType(ui::TextAutocorrectionType::no);
        navigationItem().setSearchController(networkSearchController_);
    }
    // Has to follow the search set-up: with search on, the sort button goes into the search bar,
    // and nothing is configured while there is no search controller.
    configureFilterButton();
}

void BVNetworkListStepViewController::viewWillAppear(bool animated) {
    BVListStepViewController::viewWillAppear(animated);
    resyncContent();
}

// Replaces the whole set of right-hand items instead of adding to it, so repeated calls leave no
// duplicates. A new filterButtonItem_ must be stored before the call to be included.
void BVNetworkListStepViewController::updateBarButtonItems() {
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    for (const auto& item : {cancelButtonItem(), utilityButtonItem(), filterButtonItem_}) {
        if (item) {
            items.push_back(item);
        }
    }
    navigationItem().setRightBarButtonItems(std::move(items));
}

// Without sort fields there is no button. With search on, the search bar's bookmark button serves
// as the sort button and filterButtonItem_ stays null, which sortButtonAnchor uses to tell the two
// cases apart; otherwise a bar button item is made. The search branch runs again when a search
// opens or closes, to bring back a bookmark button that was hidden.
void BVNetworkListStepViewController::configureFilterButton() {
    auto step = remoteContentStep();
    if (!step || step->sortFieldItems().empty()) {
        return;
    }
    if (step->isSearchEnabled()) {
        if (networkSearchController_) {
            const auto& bar = networkSearchController_->searchBar();
            bar->setShowsBookmarkButton(true);
            bar->setBookmarkImage(ui::Image::systemNamed(sortSymbol));
            bar->bookmarkButton()->setAccessibilityLabel(sortLabel);
        }
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    filterButtonItem_ = ui::BarButtonItem::withImage(ui::Image::systemNamed(sortSymbol),
                                                     ui::BarButtonItem::Style::plain, ui::Action("openFilter", [weak] {
                                                         if (auto screen = networkListScreen(weak)) {
                                                             screen->openFilter();
                                                         }
                                                     }));
    filterButtonItem_->setAccessibilityLabel(sortLabel);
    updateBarButtonItems();
}

void BVNetworkListStepViewController::reloadContent() {
    loadContent();
}

void BVNetworkListStepViewController::showLoading() {
    const auto& table = tableView();
    stateView_->setBackgroundColor(table->backgroundColor());
    const auto& refresh = table->refreshControl();
    // Before viewDidLoad there is no refresh control, and one that is refreshing already shows the
    // progress itself.
    if (!refresh || refresh->isRefreshing()) {
        return;
    }
    auto step = remoteContentStep();
    // Rows already in the list stay in view during a reload; the loading state is for an empty
    // list, including one that clearContent has just emptied.
    if (!step || !step->items().empty()) {
        return;
    }
    stateView_->configure(true, std::nullopt, std::nullopt, std::nullopt, step->theme());
    table->setBackgroundView(stateView_);
}

// Removes any background, the empty text included. Run after update, it would take away the text
// that update had just put up for an empty answer.
void BVNetworkListStepViewController::hideLoading() {
    const auto& table = tableView();
    table->setBackgroundView(nullptr);
    if (const auto& refresh = table->refreshControl()) {
        refresh->endRefreshing();
    }
    // Every answer to the current load ends a sort's overlay, a failed or empty one too.
    filterProgressIndicator_->hideActivityIndicator();
}

// The step gets the rows before the table reloads. An empty list puts the empty text behind the
// table, while a filled one leaves the background as it is, for hideLoading to remove.
// clearContent comes through here too, with no rows, so it also shows the empty text and ends a
// sort's overlay.
void BVNetworkListStepViewController::update(std::vector<ListStepItem> content) {
    filterProgressIndicator_->hideActivityIndicator();
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    // Noted now because content is moved away on the next line.
    const bool empty = content.empty();
    step->setAllItems(std::move(content));
    tableView()->reloadData();
    if (empty) {
        stateView_->configure(false, std::nullopt,
                              step->emptyText().value_or(localizations::listStep::defaultEmptyText()), std::nullopt,
                              step->theme());
        tableView()->setBackgroundView(stateView_);
    }
}

void BVNetworkListStepViewController::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    observeSearchText(searchBar);
}

// Follows the text field from change to search: read and trim the text, drop it if it is already
// the query, clear the rows, wait for a pause, then search. The clearing sits ahead of the
// debounce so that it does not wait for the pause. Each start of editing drops the former
// subscription first, so one at most is active.
void BVNetworkListStepViewController::observeSearchText(ui::SearchBar& searchBar) {
    searchCancellable_.reset();
    std::shared_ptr<ui::TextField> field = searchBar.searchTextField();
    // Kept only to compare addresses. The text is read through the weak pointer, which gives null
    // once the field is gone.
    const void* sender = static_cast<const ui::TextField*>(field.get());
    std::weak_ptr<ui::TextField> weakField = field;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    searchCancellable_ =
        fnd::NotificationCenter::defaultCenter()
            ->publisher(ui::TextField::textDidChangeNotification, sender)
            .compactMap([weakField, sender](const fnd::Notification& notification) -> std::optional<std::string> {
                auto shown = weakField.lock();
                if (!shown || notification.object != sender) {
                    return std::nullopt;
                }
                return shown->text();
            })
            .map([](const std::string& text) { return trimmingSpacesAndTabs(text); })
            .filter([weak](const std::string& text) {
                // Text that is already the query neither clears the rows nor searches again: after
                // a search for "tea", a space typed behind it is trimmed off and the change stops
                // here. With no query set, every text passes, an empty one too.
                auto screen = networkListScreen(weak);
                auto step = screen ? screen->remoteContentStep() : nullptr;
                return step && (!step->searchQuery() || step->searchQuery()->second != text);
            })
            .map([weak](const std::string& text) {
                // The rows go at once, while the user is still typing.
                if (auto screen = networkListScreen(weak)) {
                    screen->clearContent();
                }
                return text;
            })
            .debounce(searchDebounce, dispatch::Queue::main())
            .removeDuplicates()
            .sink([weak](const std::string& text) {
                if (auto screen = networkListScreen(weak)) {
                    screen->search(text);
                }
            });
}

// Empty text removes the "q" item instead of sending it empty. The section name came with a chosen
// suggestion and no longer fits typed text, so it goes as well; the sort stays.
void BVNetworkListStepViewController::search(const std::string& text) {
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    step->setSearchQuery(text.empty() ? std::nullopt : std::optional(BVNetworkListStep::QueryItem{"q", text}));
    step->setSectionNameQuery(std::nullopt);
    loadContent();
}

void BVNetworkListStepViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    // Copied before the search is made inactive, since closing a search can empty its bar.
    auto text = searchBar.text().value_or("");
    if (networkSearchController_) {
        networkSearchController_->setActive(false);
    }
    search(text);
}

// Drops the text and the section together but keeps the sort, so the full list comes back in the
// chosen order.
void BVNetworkListStepViewController::searchBarCancelButtonClicked(ui::SearchBar&) {
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    step->setSearchQuery(std::nullopt);
    step->setSectionNameQuery(std::nullopt);
    loadContent();
}

void BVNetworkListStepViewController::searchBarBookmarkButtonClicked(ui::SearchBar&) {
    openFilter();
}

// The sort button is hidden while suggestions are on offer; willDismissSearchController brings it
// back through configureFilterButton, which shows it only if there are sort fields.
void BVNetworkListStepViewController::willPresentSearchController(ui::SearchController& searchController) {
    if (showsSuggestions()) {
        searchController.searchBar()->setShowsBookmarkButton(false);
    } else {
        configureFilterButton();
    }
}

void BVNetworkListStepViewController::willDismissSearchController(ui::SearchController&) {
    configureFilterButton();
}

void BVNetworkListStepViewController::didSelectSuggestion(
    const BVSearchSuggestionsViewController::Suggestion& suggestion) {
    if (networkSearchController_) {
        const auto& field = networkSearchController_->searchBar()->searchTextField();
        // The new token takes the place of an earlier choice instead of joining it.
        if (!field->tokens().empty()) {
            field->removeToken(0);
        }
        // The represented text is what the suggestions screen reads back from the token when it
        // builds its own query, so it has to remain a std::string.
        ui::SearchToken token{ui::Image::systemNamed(suggestion.sfSymbolName.value_or("")), suggestion.text,
                              fnd::Any(suggestion.text)};
        // Puts the token in place of the typed letters, which would otherwise remain beside it.
        field->replaceTextualPortion(field->textualRange(), std::move(token), 0);
    }
    if (auto step = remoteContentStep()) {
        // Both items are set before the load: the suggestion "Oak" from the section "Trees" is
        // requested with q=Oak&sectionName=Trees.
        step->setSearchQuery(BVNetworkListStep::QueryItem{"q", suggestion.text});
        step->setSectionNameQuery(BVNetworkListStep::QueryItem{"sectionName", suggestion.sectionName});
        loadContent();
    }
    if (networkSearchController_) {
        networkSearchController_->setActive(false);
    }
}

// The sheet passes back just a field name, and the callback it picks settles the direction: "name"
// through the first one is requested as sort=name&order=asc. The third removes the sort.
void BVNetworkListStepViewController::openFilter() {
    auto step = remoteContentStep();
    if (!step) {
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    showFilterSheet(
        *this, sortButtonAnchor(), step->sortFieldItems(),
        [weak](const std::string& name) {
            if (auto screen = networkListScreen(weak)) {
                screen->applySort(SortField::ascending(name));
            }
        },
        [weak](const std::string& name) {
            if (auto screen = networkListScreen(weak)) {
                screen->applySort(SortField::descending(name));
            }
        },
        [weak] {
            if (auto screen = networkListScreen(weak)) {
                screen->resetSort();
            }
        },
        nullptr);
}

// Tries the places where configureFilterButton can put the button. If neither is showing, for
// instance because the bookmark button is hidden during a search with suggestions, the sheet is
// anchored to the whole view.
PopoverAnchor BVNetworkListStepViewController::sortButtonAnchor() {
    if (filterButtonItem_) {
        return PopoverAnchor::barButtonItem(filterButtonItem_);
    }
    if (networkSearchController_ && networkSearchController_->searchBar()->showsBookmarkButton()) {
        const auto& button = networkSearchController_->searchBar()->bookmarkButton();
        return PopoverAnchor::view(button, button->bounds());
    }
    return PopoverAnchor::view(view(), view()->bounds());
}

void BVNetworkListStepViewController::applySort(std::optional<SortField> sort) {
    auto navigation = navigationController();
    // Shown before the load starts, because a load can fail at once and hideLoading must find the
    // overlay already up. The navigation controller's view is preferred, so that the overlay
    // covers the bar as well.
    filterProgressIndicator_->showActivityIndicatory(navigation ? navigation->view() : view());
    if (auto step = remoteContentStep()) {
        step->setSortFieldQuery(std::move(sort));
    }
    loadContent();
}

void BVNetworkListStepViewController::resetSort() {
    auto step = remoteContentStep();
    // With no sort set there is nothing to undo, and a needless load is avoided.
    if (step && step->sortFieldQuery()) {
        applySort(std::nullopt);
    }
}

} // namespace brivant
