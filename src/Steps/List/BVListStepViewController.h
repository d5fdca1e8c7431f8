#pragma once

#include "Steps/List/ListStep.h"
#include "Workflow/BVTableStepViewController.h"
#include "Workflow/HasSecondaryWorkflows.h"
#include "reactive/Cancellable.h"
#include "ui/IndexPath.h"
#include "ui/SearchController.h"

#include <map>
#include <memory>

namespace brivant {

// The screen of a list step: one row per item, an optional search field that filters the rows as the user types,
// a symbol, placeholder or loaded picture per row, and a tap that stores the row as the result and goes forward.
// Rows can be tapped only when a step follows.
class BVListStepViewController : public BVTableStepViewController<ListStep>,
                                 public HasSecondaryWorkflows,
                                 public ui::SearchResultsUpdating,
                                 public ui::SearchControllerDelegate {
public:
    explicit BVListStepViewController(std::shared_ptr<ListStep> listStep);

    const std::shared_ptr<ui::SearchController>& searchController() const { return searchController_; }
    // The image load in flight for each displayed row.
    const std::map<ui::IndexPath, rx::AnyCancellable>& ongoingImageLoads() const { return ongoingImageLoads_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillTransition(ui::Size size, ui::TransitionCoordinator& coordinator) override;

    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
    void didEndDisplayingCell(ui::TableView& tableView, ui::TableViewCell& cell,
                              const ui::IndexPath& indexPath) override;

    void updateSearchResults(ui::SearchController& searchController) override;
    void didDismissSearchController(ui::SearchController& searchController) override;

    std::vector<std::string> secondaryWorkflowIDs() const override;

protected:
    // The row's symbol (or the placeholder), then the picture of its image URL once it arrives.
    virtual void loadRowImage(ui::TableViewCell& cell, const ui::IndexPath& indexPath);
    virtual void showPlaceholder(ui::TableViewCell& cell);
    // A picture is cut to its centred square, a symbol shown as it is; none empties the image.
    void applyImage(const std::shared_ptr<ui::Image>& image, ui::TableViewCell& cell);

private:
    std::map<ui::IndexPath, rx::AnyCancellable> ongoingImageLoads_;
    std::shared_ptr<ui::SearchController> searchController_;
};

} // namespace brivant
