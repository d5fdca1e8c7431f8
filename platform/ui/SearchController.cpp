/*
 * Runs the state of a search and keeps the bar, the results updater and the observer in step with
 * it. Editing in the bar leads to setActive, which brackets the change with delegate calls; typing
 * refreshes the results without touching that state. showsResults derives visibility from the
 * current state and text, so the observer is called after those have changed.
 */
#include "ui/SearchController.h"

namespace ui {

std::shared_ptr<SearchController> SearchController::create(std::shared_ptr<ViewController> searchResultsController) {
    auto controller = std::make_shared<SearchController>(std::move(searchResultsController));
    // This needs the shared pointer, so it cannot move into the constructor. The bar keeps it
    // weakly, so the two do not own each other.
    controller->searchBar_->setControllingDelegate(controller);
    return controller;
}

SearchController::SearchController(std::shared_ptr<ViewController> searchResultsController)
    : resultsController_(std::move(searchResultsController)), searchBar_(SearchBar::create()) {}

void SearchController::setActive(bool active) {
    if (active == active_) {
        return;
    }
    // Held for the whole change, so the same delegate gets both the will and the did call even if
    // it is replaced in between.
    auto d = delegate();
    if (active) {
        if (d) {
            d->willPresentSearchController(*this);
        }
        // Set before the updater and observer run, so that isActive and showsResults already
        // answer for the new state.
        active_ = true;
        searchBar_->setShowsCancelButton(showsCancelButton_);
        updateResults();
        presentationChanged();
        if (d) {
            d->didPresentSearchController(*this);
        }
        return;
    }
    if (d) {
        d->willDismissSearchController(*this);
    }
    active_ = false;
    searchBar_->setShowsCancelButton(false);
    // However the search ends, the field stops editing: the keyboard goes, and a touch on the field searches anew.
    searchBar_->searchTextField()->resignFirstResponder();
    presentationChanged();
    if (d) {
        d->didDismissSearchController(*this);
    }
}

bool SearchController::showsResults() const {
    return active_ && resultsController_ && (showsResultsController_ || searchBar_->text());
}

void SearchController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (!resultsController_) {
        return;
    }
    addChild(resultsController_);
    auto& results = resultsController_->view();
    results->setFrame(view()->bounds());
    results->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    view()->addSubview(results);
    resultsController_->didMove(shared_from_this());
}

void SearchController::presentationChanged() {
    if (presentationObserver_) {
        // A copy: the observer may replace itself.
        auto observer = presentationObserver_;
        observer();
    }
}

void SearchController::updateResults() {
    if (auto updater = searchResultsUpdater()) {
        updater->updateSearchResults(*this);
    }
}

void SearchController::searchBarTextDidBeginEditing(SearchBar& searchBar) {
    (void)searchBar;
    setActive(true);
}

void SearchController::searchBarTextDidChange(SearchBar& searchBar, const std::string& text) {
    (void)searchBar, (void)text;
    updateResults();
    presentationChanged();
}

void SearchController::searchBarCancelButtonClicked(SearchBar& searchBar) {
    // Its tokens go with the text: what the bar then shows is no search.
    searchBar.setText(std::nullopt);
    searchBar.searchTextField()->setTokens({});
    setActive(false);
}

} // namespace ui
