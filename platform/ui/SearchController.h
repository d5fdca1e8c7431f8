#pragma once

#include "ui/SearchBar.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>

namespace ui {

class SearchController;

class SearchResultsUpdating {
public:
    virtual ~SearchResultsUpdating() = default;
    virtual void updateSearchResults(SearchController& searchController) = 0;
};

// Every call is optional.
class SearchControllerDelegate {
public:
    virtual ~SearchControllerDelegate() = default;
    virtual void willPresentSearchController(SearchController& searchController) { (void)searchController; }
    virtual void didPresentSearchController(SearchController& searchController) { (void)searchController; }
    virtual void willDismissSearchController(SearchController& searchController) { (void)searchController; }
    virtual void didDismissSearchController(SearchController& searchController) { (void)searchController; }
};

// Searching from a search bar: becoming active presents the search (the delegate told before and after), every
// change of the bar's text asks the results updater to update, and cancelling dismisses it with the text and tokens cleared.
// Becoming inactive, by any path, ends the field's editing and hides the cancel button; the text stays.
// It hears of the bar's events before the bar's own delegate. Its view holds the results screen's.
class SearchController : public fnd::Subclass<SearchController, ViewController>, public SearchBarDelegate {
public:
    static void describe(fnd::ClassBuilder<SearchController>& builder) { builder.name("SearchController"); }
    // The bar is wired to the controller here.
    static std::shared_ptr<SearchController> create(std::shared_ptr<ViewController> searchResultsController = nullptr);
    explicit SearchController(std::shared_ptr<ViewController> searchResultsController = nullptr);

    const std::shared_ptr<ViewController>& searchResultsController() const { return resultsController_; }
    const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<SearchResultsUpdating> searchResultsUpdater() const { return updater_.lock(); }
    void setSearchResultsUpdater(const std::shared_ptr<SearchResultsUpdating>& updater) { updater_ = updater; }
    std::shared_ptr<SearchControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SearchControllerDelegate>& delegate) { delegate_ = delegate; }

    bool isActive() const { return active_; }
    void setActive(bool active);

    bool hidesNavigationBarDuringPresentation() const { return hidesNavigationBar_; }
    void setHidesNavigationBarDuringPresentation(bool hides) { hidesNavigationBar_ = hides; }
    bool obscuresBackgroundDuringPresentation() const { return obscuresBackground_; }
    void setObscuresBackgroundDuringPresentation(bool obscures) { obscuresBackground_ = obscures; }
    // Whether the results screen shows while the search text is still empty.
    bool showsSearchResultsController() const { return showsResultsController_; }
    void setShowsSearchResultsController(bool shows) { showsResultsController_ = shows; }
    bool automaticallyShowsCancelButton() const { return showsCancelButton_; }
    void setAutomaticallyShowsCancelButton(bool shows) { showsCancelButton_ = shows; }
    // Whether the results screen shows now: while active, once text is typed unless it shows anyway.
    bool showsResults() const;

    // Told after the search becomes active or inactive and after its text changes, for the navigation controller
    // that shows its bar and its results; that controller sets it.
    void setPresentationObserver(std::function<void()> observer) { presentationObserver_ = std::move(observer); }

    void viewDidLoad() override;

    void searchBarTextDidBeginEditing(SearchBar& searchBar) override;
    void searchBarTextDidChange(SearchBar& searchBar, const std::string& text) override;
    void searchBarCancelButtonClicked(SearchBar& searchBar) override;

private:
    void updateResults();
    void presentationChanged();

    std::shared_ptr<ViewController> resultsController_;
    std::shared_ptr<SearchBar> searchBar_;
    std::weak_ptr<SearchResultsUpdating> updater_;
    std::weak_ptr<SearchControllerDelegate> delegate_;
    std::function<void()> presentationObserver_;
    bool active_ = false;
    bool hidesNavigationBar_ = true;
    bool obscuresBackground_ = true;
    bool showsCancelButton_ = true;
    bool showsResultsController_ = false;
};

} // namespace ui
