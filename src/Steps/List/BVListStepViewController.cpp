/*
 * Drives the screen of a list step: it filters the rows, loads their pictures and turns a tap into
 * a result. The step owns the search text and the rows, and the screen changes them there and then
 * reloads the table, which reads them back through items(). Picture loads start when a row is
 * about to be shown and are cancelled when it leaves, with one token kept per index path. Index
 * paths therefore refer to the rows as currently filtered, not to the full list.
 */
#include "Steps/List/BVListStepViewController.h"

#include "Components/BVSubtitleTableViewCell.h"
#include "Network/ImageLoadingService.h"
#include "Steps/List/ListStepResult.h"
#include "Workflow/StepServices.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationItem.h"
#include "ui/SearchTextField.h"

#include <memory>
#include <utility>

namespace brivant {

BVListStepViewController::BVListStepViewController(std::shared_ptr<ListStep> listStep)
    : BVTableStepViewController(std::move(listStep)), searchController_(ui::SearchController::create()) {}

void BVListStepViewController::viewDidLoad() {
    BVTableStepViewController::viewDidLoad();
    auto step = tableStep();
    if (!step || !step->showSearch()) {
        return;
    }
    // The search controller is wired up here and not in the constructor, because
    // shared_from_this() works only once a shared_ptr owns the screen.
    auto self = std::dynamic_pointer_cast<BVListStepViewController>(shared_from_this());
    searchController_->setSearchResultsUpdater(self);
    searchController_->setDelegate(self);
    searchController_->setHidesNavigationBarDuringPresentation(true);
    // The matches appear in this same table, so dimming it during a search would keep the user
    // from tapping them.
    searchController_->setObscuresBackgroundDuringPresentation(false);
    const auto& field = searchController_->searchBar()->searchTextField();
    field->setAutocapitalizationType(ui::TextAutocapitalizationType::none);
    field->setAutocorrectionType(ui::TextAutocorrectionType::no);
    navigationItem().setSearchController(searchController_);
}

void BVListStepViewController::viewWillAppear(bool animated) {
    BVTableStepViewController::viewWillAppear(animated);
    auto delegate = bvDelegate();
    // Asked again on each appearance, since the answer comes from the delegate; having no delegate
    // counts as having no next step. ListStep::configureTableCell() reads this flag from the
    // table.
    tableView()->setAllowsSelection(delegate && delegate->bvStepViewControllerHasNextStep(*this));
    // The rows were filled before selection was known; their disclosure indicators follow it.
    tableView()->reloadData();
}

void BVListStepViewController::viewWillTransition(ui::Size size, ui::TransitionCoordinator& coordinator) {
    BVTableStepViewController::viewWillTransition(size, coordinator);
    // The animation block holds the screen weakly, so a pending transition does not keep it alive;
    // if it is gone by then, nothing is reloaded.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    coordinator.animateAlongsideTransition(
        [weak] {
            if (auto screen = std::dynamic_pointer_cast<BVListStepViewController>(weak.lock())) {
                screen->tableView()->reloadData();
            }
        },
        nullptr);
}

void BVListStepViewController::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, true);
    auto step = tableStep();
    const auto& rows = step->items();
    std::shared_ptr<ListStepItem> item;
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < rows.size()) {
        // The row is copied, so the stored result does not change when a later search refills the
        // step's rows. With Bob, Anna and Hannah filtered by "an", row 0 is Anna. A row outside
        // the range still stores a result, with a null item, and goes forward.
        item = std::make_shared<ListStepItem>(rows[static_cast<std::size_t>(indexPath.row)]);
    }
    addStepResult(std::make_shared<ListStepResult>(step->identifier(), std::move(item)));
    goForward();
}

void BVListStepViewController::willDisplayCell(ui::TableView&, ui::TableViewCell& cell,
                                               const ui::IndexPath& indexPath) {
    loadRowImage(cell, indexPath);
}

void BVListStepViewController::didEndDisplayingCell(ui::TableView&, ui::TableViewCell&,
                                                    const ui::IndexPath& indexPath) {
    // Finding no entry is normal: the row had no picture to load, or its load has finished and
    // removed the token itself.
    auto found = ongoingImageLoads_.find(indexPath);
    if (found != ongoingImageLoads_.end()) {
        found->second.cancel();
        ongoingImageLoads_.erase(found);
    }
}

void BVListStepViewController::loadRowImage(ui::TableViewCell& cell, const ui::IndexPath& indexPath) {
    auto step = tableStep();
    const auto& rows = step->items();
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows.size()) {
        return;
    }
    const auto& item = rows[static_cast<std::size_t>(indexPath.row)];
    // A symbol name that yields no image counts as no symbol, so the placeholder can still take
    // its place.
    auto symbol = item.sfSymbolName() ? ui::Image::systemNamed(*item.sfSymbolName()) : nullptr;
    if (symbol) {
        applyImage(symbol, cell);
    } else if (step->showImagePlaceholder()) {
        showPlaceholder(cell);
    }
    const auto& loader = step->services() ? step->services()->imageLoadingService() : nullptr;
    if (!item.imageURL() || !loader) {
        return;
    }
    // The load may outlast both the screen and the cell, so its completion holds neither of them
    // and checks each one when the picture arrives.
    std::weak_ptr<ui::ViewController> weakScreen = weak_from_this();
    std::weak_ptr<ui::View> weakCell = cell.weak_from_this();
    // A completion that comes before asyncLoad returns must not leave its token behind.
    auto answered = std::make_shared<bool>(false);
    auto token = loader->asyncLoad(
        *item.imageURL(), step->session(),
        [weakScreen, weakCell, indexPath, answered](std::shared_ptr<ui::Image> image) {
            *answered = true;
            auto screen = std::dynamic_pointer_cast<BVListStepViewController>(weakScreen.lock());
            if (!screen) {
                return;
            }
            // A failed load or a vanished cell changes no image, so the symbol or placeholder
            // stays, but the row's entry is still removed below.
            if (auto shownCell = std::dynamic_pointer_cast<ui::TableViewCell>(weakCell.lock()); shownCell && image) {
                screen->applyImage(image, *shownCell);
            }
            screen->ongoingImageLoads_.erase(indexPath);
        });
    // If the completion ran inside asyncLoad(), its erase came before there was anything to
    // remove; storing the token now would list a finished load as in flight. The other branch also
    // clears an older entry for this row when no token came back.
    if (token && !*answered) {
        ongoingImageLoads_.insert_or_assign(indexPath, std::move(*token));
    } else {
        ongoingImageLoads_.erase(indexPath);
    }
}

void BVListStepViewController::showPlaceholder(ui::TableViewCell& cell) {
    // Cells of another class are left as they are, which lets a subclass use its own cells and
    // override the loading hooks.
    if (auto* row = dynamic_cast<BVSubtitleTableViewCell*>(&cell)) {
        row->updatePlaceholderImage(*stepTheme());
    }
}

void BVListStepViewController::applyImage(const std::shared_ptr<ui::Image>& image, ui::TableViewCell& cell) {
    if (auto* row = dynamic_cast<BVSubtitleTableViewCell*>(&cell)) {
        row->updateImage(image);
    }
}

void BVListStepViewController::updateSearchResults(ui::SearchController& searchController) {
    auto step = tableStep();
    auto text = searchController.searchBar()->text();
    // The updater can be called without a change of text, and stopping here saves a filter run and
    // a reload.
    if (text == step->searchText()) {
        return;
    }
    // The order matters: updateSearchedItems() filters by the text stored in the step, and the
    // reload then reads the new matches.
    step->setSearchText(std::move(text));
    step->updateSearchedItems();
    tableView()->reloadData();
}

void BVListStepViewController::didDismissSearchController(ui::SearchController&) {
    auto step = tableStep();
    // Dropping the text makes items() return the full list again, and the update that follows
    // empties the old matches.
    step->setSearchText(std::nullopt);
    step->updateSearchedItems();
    tableView()->reloadData();
}

std::vector<std::string> BVListStepViewController::secondaryWorkflowIDs() const {
    auto step = tableStep();
    return step ? step->secondaryWorkflowIDs() : std::vector<std::string>{};
}

} // namespace brivant
