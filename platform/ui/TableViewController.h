#pragma once

#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <memory>

namespace ui {

// A screen whose view is a table it serves as data source and delegate (no rows until a subclass says so).
class TableViewController : public fnd::Subclass<TableViewController, ViewController>,
                            public TableViewDataSource,
                            public TableViewDelegate {
public:
    static void describe(fnd::ClassBuilder<TableViewController>& builder) { builder.name("TableViewController"); }
    explicit TableViewController(TableViewStyle style = TableViewStyle::plain) : style_(style) {}

    // Loads the view.
    std::shared_ptr<TableView> tableView();
    void setTableView(std::shared_ptr<TableView> tableView);

    // Rows selected when the screen is about to appear are deselected then (on by default).
    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }
    // The table's.
    std::shared_ptr<RefreshControl> refreshControl();
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    long numberOfRows(TableView& tableView, long section) override;
    std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, const IndexPath& indexPath) override;

private:
    TableViewStyle style_;
    bool clearsSelectionOnViewWillAppear_ = true;
};

} // namespace ui
