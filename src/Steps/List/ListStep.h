#pragma once

#include "Configuration/StepContext.h"
#include "Steps/List/ListStepItem.h"
#include "Workflow/BVStep.h"
#include "Workflow/HasSecondaryWorkflows.h"
#include "Workflow/TableStep.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

// The model of every list step: rows the user picks one of, with an optional local search over their texts. Made
// only by the builders of the list step types.
class ListStep : public BVStep, public TableStep<ListStepItem>, public HasSecondaryWorkflows {
public:
    const std::vector<ListStepItem>& allItems() const { return allItems_; }
    // Set by the network list screen from the server's answer.
    void setAllItems(std::vector<ListStepItem> items) { allItems_ = std::move(items); }
    bool showSearch() const { return showSearch_; }
    const std::vector<ListStepItem>& searchedItems() const { return searchedItems_; }
    const std::optional<std::string>& searchText() const { return searchText_; }
    // Set by the list screen, which then calls updateSearchedItems().
    void setSearchText(std::optional<std::string> text) { searchText_ = std::move(text); }
    bool showImagePlaceholder() const { return showImagePlaceholder_; }

    // The rows whose text holds the search text, letter case ignored; none while there is no search text.
    void updateSearchedItems();

    ui::TableViewStyle style() const override { return ui::TableViewStyle::plain; }
    bool hasNavigationFooterInTableFooter() const override { return false; }
    // The searched rows while a search text is set, else every row.
    const std::vector<ListStepItem>& items() const override;
    std::shared_ptr<Session> session() const override { return session_; }
    std::shared_ptr<StepServices> services() const override { return services_; }
    std::string reuseIdentifierForTableRow(const ui::IndexPath& indexPath) const override;
    void registerTableCells(ui::TableView& tableView) override;
    // The row's texts and symbol; a disclosure indicator only while the table allows selection.
    void configureTableCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView& tableView) override;

    std::vector<std::string> secondaryWorkflowIDs() const override { return secondaryWorkflowIDs_; }

protected:
    struct Contents {
        std::vector<ListStepItem> allItems;
        bool showSearch = false;
        bool showImagePlaceholder = false;
        std::vector<std::string> secondaryWorkflowIDs;
    };

    ListStep(std::string identifier, std::shared_ptr<Theme> theme, Contents contents, std::shared_ptr<Session> session,
             std::shared_ptr<StepServices> services);

    // The ids of the "workflows" objects: strings as written, integers as their decimal text; others skipped.
    static std::vector<std::string> secondaryWorkflowIDs(const fnd::Json& content);

private:
    std::vector<ListStepItem> allItems_;
    bool showSearch_;
    std::vector<ListStepItem> searchedItems_;
    std::optional<std::string> searchText_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
    bool showImagePlaceholder_;
    std::vector<std::string> secondaryWorkflowIDs_;
};

// The "list" step: its rows come from the definition's "items".
class BVListStep : public ListStep {
public:
    // "items" (objects; see ListStepItem::build), "search" (Boolean) and "workflows" (objects with an "id"). The
    // first item that fails ends the build.
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    using ListStep::ListStep;
};

} // namespace brivant
