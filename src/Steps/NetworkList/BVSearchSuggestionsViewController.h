#pragma once

#include "Steps/Shared/RemoteContentStepViewController.h"
#include "foundation/Coding.h"
#include "foundation/UUID.h"
#include "ui/SearchController.h"
#include "ui/TableViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brivant {

class Session;
class StepServices;

// The search results of a network list: while the user types, the server's suggestions for the text, in sections
// by name. A tapped suggestion goes to the callback; the row stays selected. Only the answer to the newest request
// is shown.
class BVSearchSuggestionsViewController
    : public fnd::Subclass<BVSearchSuggestionsViewController, ui::TableViewController>,
      public ui::SearchResultsUpdating,
      public HasLoadState<> {
public:
    static void describe(fnd::ClassBuilder<BVSearchSuggestionsViewController>& builder) {
        builder.name("BVSearchSuggestionsViewController");
    }

    struct Suggestion {
        std::string id;
        std::string text;
        std::optional<std::string> sfSymbolName;
        std::string sectionName;

        static Suggestion decode(fnd::KeyedDecodingContainer& container);
        void encode(fnd::KeyedEncodingContainer& container) const;
        bool operator==(const Suggestion&) const = default;
    };

    static constexpr const char* reuseIdentifier = "reuseIdentifier";

    BVSearchSuggestionsViewController(std::string urlSearchPath, std::shared_ptr<Session> session,
                                      std::shared_ptr<StepServices> services,
                                      std::function<void(const Suggestion&)> selected);

    const std::string& urlSearchPath() const { return urlSearchPath_; }
    const std::vector<std::vector<Suggestion>>& sections() const { return sections_; }

    // Asks the server for suggestions for the tokens and the typed text; nothing while the search is inactive.
    void updateSearchResults(ui::SearchController& searchController) override;

    long numberOfSections(ui::TableView& tableView) override;
    long numberOfRows(ui::TableView& tableView, long section) override;
    std::optional<std::string> titleForHeader(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // Sections in the file-browser order of their names, rows in the answer's order.
    static std::vector<std::vector<Suggestion>> sectioned(const std::vector<Suggestion>& suggestions);

private:
    void apply(std::expected<std::vector<Suggestion>, fnd::Error> answer);

    std::string urlSearchPath_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<StepServices> services_;
    std::function<void(const Suggestion&)> selected_;
    std::vector<std::vector<Suggestion>> sections_;
};

} // namespace brivant
