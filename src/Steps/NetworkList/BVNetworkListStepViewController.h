#pragma once

#include "Components/ProgressIndicator.h"
#include "Components/StateView.h"
#include "Steps/List/BVListStepViewController.h"
#include "Steps/NetworkList/BVNetworkListStep.h"
#include "Steps/NetworkList/BVSearchSuggestionsViewController.h"
#include "Steps/Shared/RemoteContentStepViewController.h"
#include "Workflow/HasSecondaryWorkflows.h"
#include "reactive/Cancellable.h"
#include "ui/BarButtonItem.h"
#include "ui/SearchBar.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The screen of a network list: the list screen with rows from the server, loaded each time it appears, pull to
// refresh, a server search as the user types (debounced, optionally helped by suggestions that become a search
// token) and the step's sort options in a sheet. Only the newest load's answer is applied.
class BVNetworkListStepViewController : public BVListStepViewController,
                                        public RemoteContentStepViewController<BVNetworkListStep>,
                                        public HasLoadState<>,
                                        public ContentClearable,
                                        public ui::SearchBarDelegate {
public:
    static constexpr dispatch::Seconds searchDebounce{0.2};

    explicit BVNetworkListStepViewController(std::shared_ptr<BVNetworkListStep> networkListStep);

    const std::shared_ptr<StateView>& stateView() const { return stateView_; }
    const std::shared_ptr<ProgressIndicator>& filterProgressIndicator() const { return filterProgressIndicator_; }
    // Only while the step's search is on; the list screen's own search controller stays unused.
    const std::shared_ptr<ui::SearchController>& searchController() const { return networkSearchController_; }
    const std::shared_ptr<ui::BarButtonItem>& filterButtonItem() const { return filterButtonItem_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateBarButtonItems() override;

    // Pull to refresh.
    void reloadContent();
    // The sort sheet.
    virtual void openFilter();

    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    std::shared_ptr<BVNetworkListStep> remoteContentStep() const override;
    void showLoading() override;
    void hideLoading() override;
    void update(std::vector<ListStepItem> content) override;
    void clearContent() override { update({}); }

    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarBookmarkButtonClicked(ui::SearchBar& searchBar) override;
    void willPresentSearchController(ui::SearchController& searchController) override;
    void willDismissSearchController(ui::SearchController& searchController) override;

    void didSelectSuggestion(const BVSearchSuggestionsViewController::Suggestion& suggestion);

protected:
    virtual void configureFilterButton();
    virtual void applySort(std::optional<SortField> sort);
    void resetSort();
    void search(const std::string& text);
    void observeSearchText(ui::SearchBar& searchBar);

private:
    bool showsSuggestions() const;
    // Where the sort sheet points on a pad: the sort button that opened it.
    PopoverAnchor sortButtonAnchor();

    std::shared_ptr<StateView> stateView_;
    std::shared_ptr<ProgressIndicator> filterProgressIndicator_;
    std::shared_ptr<ui::SearchController> networkSearchController_;
    std::shared_ptr<ui::BarButtonItem> filterButtonItem_;
    std::optional<rx::AnyCancellable> searchCancellable_;
};

} // namespace brivant
