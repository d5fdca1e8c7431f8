#pragma once

#include "Steps/Display/StackStepItem.h"
#include "Workflow/BVStep.h"
#include "Workflow/TableStep.h"

#include <memory>
#include <string>
#include <vector>

namespace brivant {

class StepServices;

// A step whose buttons may run remote actions.
class RemoteActionStep {
public:
    virtual ~RemoteActionStep() = default;
};

// The table step of the display steps: one row per item, each shown by the cell of its representation.
class StackStep : public BVStep, public TableStep<StackStepItem>, public RemoteActionStep {
public:
    // No title, text or uuid: the builder and the step factory set them.
    StackStep(std::string identifier, std::shared_ptr<Theme> theme, std::vector<StackStepItem> items,
              std::shared_ptr<Session> session, std::shared_ptr<StepServices> services);

    ui::TableViewStyle style() const override { return ui::TableViewStyle::plain; }
    bool hasNavigationFooterInTableFooter() const override { return false; }
    const std::vector<StackStepItem>& items() const override { return items_; }
    // Read without copying by the screens.
    const std::vector<StackStepItem>& itemList() const { return items_; }
    void setItems(std::vector<StackStepItem> items) { items_ = std::move(items); }
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }

    std::string reuseIdentifierForTableRow(const ui::IndexPath& indexPath) const override;
    void registerTableCells(ui::TableView& tableView) override;
    // Text bodies resolve their session placeholders, labels do not; images are loaded later by the screen.
    void configureTableCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView& tableView) override;

private:
    std::vector<StackStepItem> items_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
};

} // namespace brivant
