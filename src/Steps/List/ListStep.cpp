/*
 * Keeps the rows of a list step, filters them by a search text and fills the table cells from
 * them. BVListStep::build() reads the definition into a Contents value, from which the constructor
 * takes its parts. After that, items() decides which rows count, the full list or the matches, and
 * both the cells and the screen go through it. The matches are not kept up to date by themselves:
 * updateSearchedItems() has to run after the search text or the full list changes.
 */
#include "Steps/List/ListStep.h"

#include "Components/BVSubtitleTableViewCell.h"
#include "Configuration/StringOrIntegerValue.h"
#include "Steps/List/BVListStepViewController.h"
#include "Workflow/StepServices.h"
#include "foundation/Json.h"
#include "foundation/UnicodeText.h"
#include "ui/Image.h"

#include <utility>

namespace brivant {

namespace {

// The cell class's own name.
const std::string& cellIdentifier() {
    // Registration and row lookup both take their key from here, because a cell can be dequeued
    // only under the name it was registered with.
    static const std::string identifier = "BVSubtitleTableViewCell";
    return identifier;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // Both sides are lowered before the search, so "LIN" is found in "Berlin" as "lin" in
    // "berlin". An empty part would match every text; updateSearchedItems() returns before that
    // can happen.
    return fnd::mapCase(text, fnd::CaseMapping::lower).find(fnd::mapCase(part, fnd::CaseMapping::lower)) !=
           std::string::npos;
}

} // namespace

ListStep::ListStep(std::string identifier, std::shared_ptr<Theme> theme, Contents contents,
                   std::shared_ptr<Session> session, std::shared_ptr<StepServices> services)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
      allItems_(std::move(contents.allItems)), showSearch_(contents.showSearch), session_(std::move(session)),
      services_(std::move(services)), showImagePlaceholder_(contents.showImagePlaceholder),
      secondaryWorkflowIDs_(std::move(contents.secondaryWorkflowIDs)) {}

void ListStep::updateSearchedItems() {
    // Clearing comes first, so an absent or empty search text also removes the matches of the
    // previous one.
    searchedItems_.clear();
    if (!searchText_ || searchText_->empty()) {
        return;
    }
    for (const auto& item : allItems_) {
        if (containsIgnoringCase(item.text(), *searchText_)) {
            // Matches are copies, so replacing the full list through setAllItems() leaves them as
            // they were until this method runs again. Only the main text is compared, not the
            // detail text.
            searchedItems_.push_back(item);
        }
    }
}

const std::vector<ListStepItem>& ListStep::items() const {
    // A search without matches gives an empty list, not the full one. The reference points at a
    // member, so its contents change with the next update.
    return searchText_ && !searchText_->empty() ? searchedItems_ : allItems_;
}

std::string ListStep::reuseIdentifierForTableRow(const ui::IndexPath&) const {
    return cellIdentifier();
}

void ListStep::registerTableCells(ui::TableView& tableView) {
    tableView.registerCellClass<BVSubtitleTableViewCell>(cellIdentifier());
}

void ListStep::configureTableCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView& tableView) {
    const auto& rows = items();
    auto* subtitleCell = dynamic_cast<BVSubtitleTableViewCell*>(&cell);
    // Rows can shrink while a search is typed, so the index is checked against the current rows; a
    // bad index or another cell class leaves the cell untouched.
    if (!subtitleCell || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= rows.size()) {
        return;
    }
    const auto& item = rows[static_cast<std::size_t>(indexPath.row)];
    BVSubtitleTableViewCell::ViewData data;
    data.title = item.text();
    data.subtitle = item.detailText();
    data.image = item.sfSymbolName() ? ui::Image::systemNamed(*item.sfSymbolName()) : nullptr;
    // Only the symbol is set here. The flag tells the cell that a picture is still to come, which
    // the screen requests when the row is displayed.
    data.willLoadImage = item.imageURL().has_value();
    data.isDisclosureIndictorHidden = !tableView.allowsSelection();
    subtitleCell->setViewData(data);
}

std::vector<std::string> ListStep::secondaryWorkflowIDs(const fnd::Json& content) {
    std::vector<std::string> ids;
    const auto* workflows = fnd::jsonArrayOfObjects(content, "workflows");
    if (!workflows) {
        return ids;
    }
    for (const auto& workflow : *workflows) {
        // An object without a usable id is passed over and the rest keep their order, so ids "a",
        // none and 7 give "a" and "7".
        if (auto id = stringOrIntegerValue("id", workflow)) {
            ids.push_back(std::move(*id));
        }
    }
    return ids;
}

std::expected<std::shared_ptr<Step>, fnd::Error> BVListStep::build(const StepInfo& stepInfo,
                                                                   const std::shared_ptr<StepServices>& services) {
    const auto& content = stepInfo.data.content;
    Contents contents;
    contents.secondaryWorkflowIDs = secondaryWorkflowIDs(content);
    contents.showSearch = fnd::jsonBoolean(content, "search").value_or(false);
    // A definition without a usable "items" array still builds, as a list with no rows.
    if (const auto* items = fnd::jsonArrayOfObjects(content, "items")) {
        // Stands in when there are no services, so the item builder gets a localization object in
        // either case; it is declared outside the loop because the reference below may point at
        // it.
        const LocalizationService noTranslations;
        const auto& localization = services ? services->localizationService() : noTranslations;
        for (const auto& object : *items) {
            auto item = ListStepItem::build(object, localization);
            if (!item) {
                return std::unexpected(std::move(item.error()));
            }
            contents.allItems.push_back(std::move(*item));
        }
    }
    // The inherited constructor keeps the protected access it has in ListStep, so std::make_shared
    // could not call it, while this member function can.
    return std::shared_ptr<BVListStep>(new BVListStep(stepInfo.data.identifier, stepInfo.context.theme,
                                                      std::move(contents), stepInfo.session, services));
}

std::shared_ptr<StepViewController> BVListStep::instantiateViewController() {
    // Each call makes a new screen over the same step, so a search text still set in the step
    // carries over to it.
    return std::make_shared<BVListStepViewController>(std::static_pointer_cast<ListStep>(shared_from_this()));
}

} // namespace brivant
