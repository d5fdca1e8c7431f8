/*
 * Shows a table as the controller's view and makes the controller its data source and delegate.
 * loadView builds the table and passes it to setTableView, which does the wiring. The appearance,
 * editing and refresh control calls then look it up through tableView() and leave the table part
 * out when there is none.
 */
#include "ui/TableViewController.h"

#include "foundation/Exception.h"
#include "ui/RefreshControl.h"
#include "ui/Screen.h"

namespace ui {

std::shared_ptr<TableView> TableViewController::tableView() {
    // Null when the controller's view is some other kind of view, so callers check the result.
    return std::dynamic_pointer_cast<TableView>(view());
}

void TableViewController::setTableView(std::shared_ptr<TableView> tableView) {
    if (tableView) {
        // shared_from_this needs a shared_ptr that already owns the controller, so a constructor
        // cannot call this. A null table skips the wiring but still replaces the view.
        auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
        tableView->setDataSource(self);
        tableView->setDelegate(self);
    }
    setView(std::move(tableView));
}

void TableViewController::loadView() {
    setTableView(TableView::create(Screen::main().bounds(), style_));
}

void TableViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto table = tableView();
    if (!table) {
        return;
    }
    if (clearsSelectionOnViewWillAppear_) {
        for (const auto& path : table->indexPathsForSelectedRows()) {
            table->deselectRow(path, animated);
        }
    }
}

void TableViewController::setEditing(bool editing, bool animated) {
    ViewController::setEditing(editing, animated);
    if (auto table = tableView()) {
        table->setEditing(editing, animated);
    }
}

std::shared_ptr<RefreshControl> TableViewController::refreshControl() {
    auto table = tableView();
    return table ? table->refreshControl() : nullptr;
}

void TableViewController::setRefreshControl(std::shared_ptr<RefreshControl> control) {
    if (auto table = tableView()) {
        table->setRefreshControl(std::move(control));
    }
}

long TableViewController::numberOfRows(TableView& tableView, long section) {
    (void)tableView, (void)section;
    return 0;
}

std::shared_ptr<TableViewCell> TableViewController::cellForRow(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    // Reached when a subclass reports rows but does not override this method.
    fnd::Exception::raise("NSInternalInconsistencyException",
                          "the table view controller gave no cell for row " + indexPath.description());
}

} // namespace ui
