#pragma once

#include "Session/Session.h"
#include "Workflow/Step.h"
#include "ui/IndexPath.h"
#include "ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

class StepServices;

// A step shown in a table, one row per item (lists and display steps).
template <class Item> class TableStep : public virtual Step {
public:
    using ItemType = Item;

    virtual ui::TableViewStyle style() const = 0;
    // The footer scrolls with the rows as the table's footer; otherwise the screen shows none of its own.
    virtual bool hasNavigationFooterInTableFooter() const = 0;
    // Read on every row shown: a reference, never a copy of the whole list.
    virtual const std::vector<Item>& items() const = 0;
    virtual std::shared_ptr<Session> session() const = 0;
    virtual std::shared_ptr<StepServices> services() const = 0;
    virtual std::string reuseIdentifierForTableRow(const ui::IndexPath& indexPath) const = 0;
    virtual void registerTableCells(ui::TableView& tableView) = 0;
    virtual void configureTableCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath,
                                    ui::TableView& tableView) = 0;
};

} // namespace brivant
