#pragma once

#include "ui/IndexPath.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// What a table step screen asks of its step to fill the table. The optional operations answer none (or do nothing)
// unless a source has something to say.
class PLQTableStepSource {
public:
    virtual ~PLQTableStepSource() = default;

    virtual std::int64_t numberOfRowsInSection(std::int64_t section) const = 0;
    virtual void configureCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView& tableView) = 0;

    virtual std::int64_t numberOfSections() const { return 1; }
    // Whether the source names each row's reuse identifier; one that does must never answer none.
    virtual bool providesReuseIdentifiers() const { return false; }
    virtual std::optional<std::string> reuseIdentifierForRowAtIndexPath(const ui::IndexPath& indexPath) const {
        (void)indexPath;
        return std::nullopt;
    }
    virtual void registerCellsForTableView(ui::TableView& tableView) const { (void)tableView; }
    virtual std::optional<std::string> titleForHeaderInSection(std::int64_t section, ui::TableView& tableView) const {
        (void)section, (void)tableView;
        return std::nullopt;
    }
    virtual std::shared_ptr<ui::View> viewForHeaderInSection(std::int64_t section, ui::TableView& tableView) const {
        (void)section, (void)tableView;
        return nullptr;
    }
    virtual std::optional<ui::TableViewStyle> customTableViewStyle() const { return std::nullopt; }
};

} // namespace pollaris
