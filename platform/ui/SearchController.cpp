#include "ui/SearchController.h"

namespace ui {

std::shared_ptr<SearchController> SearchController::create(std::shared_ptr<ViewController> searchResultsController) {
    auto controller = std::make_shared<SearchController>(std::move(searchResultsController));
    controller->searchBar_->setControllingDelegate(controller);
    return controller;
}

SearchController::SearchController(std::shared_ptr<ViewController> searchResultsController)
    : resultsController_(std::move(searchResultsController)), searchBar_(SearchBar::create()) {}

void SearchController::setActive(bool active) {
    if (active == active_) {
        return;
    }
    auto d = delegate();
    if (active) {
        if (d) {
            d->willPresentSearchController(*this);
        }
        active_ = true;
        searchBar_->setShowsCancelButton(showsCancelButton_);
        updateResults();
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
    if (d) {
        d->didDismissSearchController(*this);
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
}

void SearchController::searchBarCancelButtonClicked(SearchBar& searchBar) {
    searchBar.setText(std::nullopt);
    searchBar.searchTextField()->resignFirstResponder();
    setActive(false);
}

} // namespace ui
