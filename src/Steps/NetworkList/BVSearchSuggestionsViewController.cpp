/*
 * Asks a server for suggestions that match the search field and lists them in sections.
 * updateSearchResults makes the query from the field's tokens and typed text and marks each
 * request with an id; the answer to the newest one goes to apply, which groups it into sections_.
 * The table methods read only sections_, and a tapped row is handed to the callback given at
 * construction.
 */
#include "Steps/NetworkList/BVSearchSuggestionsViewController.h"

#include "Components/StringHelpers.h"
#include "Network/CredentialStore.h"
#include "Network/URLAsyncTask.h"
#include "Session/Session.h"
#include "Workflow/StepServices.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/URLComponents.h"
#include "foundation/UnicodeText.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/SearchTextField.h"
#include "ui/TableViewCell.h"

#include <algorithm>
#include <utility>

namespace brivant {

using Suggestion = BVSearchSuggestionsViewController::Suggestion;

Suggestion Suggestion::decode(fnd::KeyedDecodingContainer& container) {
    Suggestion suggestion;
    suggestion.id = container.decode<std::string>("id");
    suggestion.text = container.decode<std::string>("text");
    // May be absent, unlike the other three, which are required.
    suggestion.sfSymbolName = container.decodeIfPresent<std::string>("sfSymbolName");
    suggestion.sectionName = container.decode<std::string>("sectionName");
    return suggestion;
}

// Uses the same keys as decode, so the two have to change together; a missing symbol name is left
// out.
void Suggestion::encode(fnd::KeyedEncodingContainer& container) const {
    container.encode("id", id);
    container.encode("text", text);
    container.encodeIfPresent("sfSymbolName", sfSymbolName);
    container.encode("sectionName", sectionName);
}

// The callback is kept as long as this screen. An owner of the screen should therefore capture
// itself weakly in it, or the two would keep each other alive.
BVSearchSuggestionsViewController::BVSearchSuggestionsViewController(std::string urlSearchPath,
                                                                     std::shared_ptr<Session> session,
                                                                     std::shared_ptr<StepServices> services,
                                                                     std::function<void(const Suggestion&)> selected)
    : Subclass(ui::TableViewStyle::grouped), urlSearchPath_(std::move(urlSearchPath)), session_(std::move(session)),
      services_(std::move(services)), selected_(std::move(selected)) {}

void BVSearchSuggestionsViewController::updateSearchResults(ui::SearchController& searchController) {
    // An inactive search sends nothing, and the sections already shown stay as they are.
    if (!searchController.isActive() || !session_ || !services_) {
        return;
    }
    auto url = session_->resolveURL(urlSearchPath_);
    if (!url) {
        return;
    }
    auto& bar = *searchController.searchBar();
    // Joins the token texts with single spaces and skips a token that carries no string: the
    // tokens "red" and "oak" with a typed "s" make the query "red oaks".
    std::string tokens;
    for (const auto& token : bar.searchTextField()->tokens()) {
        if (const auto* text = token.representedObject.getIf<std::string>()) {
            tokens += tokens.empty() ? *text : " " + *text;
        }
    }
    // The typed text follows the tokens directly, with no space between them.
    std::string query = tokens + bar.text().value_or("");
    auto components = fnd::URLComponents::fromURL(*url, false);
    // Sets the whole query, so items already in the configured path are replaced. An empty field
    // still sends "q", with an empty value.
    components.setQueryItems(std::vector<fnd::URLQueryItem>{{"q", query}});
    auto requestURL = components.url();
    if (!requestURL) {
        return;
    }
    std::optional<Credential> credential;
    // A token that can't be retrieved does not end the request here, unlike in the list's own
    // load; it goes out without a credential.
    if (const auto& store = services_->credentialStore()) {
        if (auto token = store->retrieveCredential(CredentialType::token, false)) {
            credential = *token;
        }
    }
    auto task = URLAsyncTask<std::vector<Suggestion>>::build(
        *requestURL, HTTPMethod::GET, std::nullopt, session_, credential, {}, false,
        [](const fnd::Data& body) -> TaskResult<std::vector<Suggestion>> {
            auto value = fnd::JSONDecoder().decode<std::vector<Suggestion>>(body);
            if (!value) {
                return std::unexpected(value.error().toError());
            }
            return std::move(*value);
        });
    const fnd::UUID load;
    // Stored before perform, so that even an immediate answer finds its own id. If "te" is
    // followed by "tea", a late answer for "te" meets the id of "tea" and no longer matches.
    setLoadState(load);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    services_->perform(task, session_, [weak, load](std::expected<std::vector<Suggestion>, fnd::Error> answer) {
        auto screen = std::static_pointer_cast<BVSearchSuggestionsViewController>(weak.lock());
        // An answer that a newer request has overtaken is dropped.
        if (screen && screen->loadState() == load) {
            screen->apply(std::move(answer));
        }
    });
}

// A failure is only logged, and the earlier suggestions stay on screen.
void BVSearchSuggestionsViewController::apply(std::expected<std::vector<Suggestion>, fnd::Error> answer) {
    if (!answer) {
        fnd::DiagnosticsLog::error("Search suggestions failed: {}", answer.error().localizedDescription());
        return;
    }
    sections_ = sectioned(*answer);
    // An answer may come before the view exists. Asking for the table then could load it too
    // early; the sections are stored and are read once the table appears.
    if (isViewLoaded()) {
        tableView()->reloadData();
    }
}

// Collects the distinct section names, sorts them for the user's locale and copies each one's
// suggestions in the order they came: rows B1, A1, B2 from sections B and A give A with A1, then B
// with B1 and B2. Names come from the suggestions themselves, so no section is empty.
std::vector<std::vector<Suggestion>>
BVSearchSuggestionsViewController::sectioned(const std::vector<Suggestion>& suggestions) {
    std::vector<std::string> names;
    for (const auto& suggestion : suggestions) {
        if (std::find(names.begin(), names.end(), suggestion.sectionName) == names.end()) {
            names.push_back(suggestion.sectionName);
        }
    }
    // The comparison treats digits as numbers, which puts "Item 2" before "Item 10". Names that
    // compare equal keep the order in which they first appeared.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return fnd::localizedStandardCompare(a, b) == std::weak_ordering::less;
    });
    std::vector<std::vector<Suggestion>> sections;
    for (const auto& name : names) {
        auto& section = sections.emplace_back();
        std::copy_if(suggestions.begin(), suggestions.end(), std::back_inserter(section),
                     [&](const Suggestion& suggestion) { return suggestion.sectionName == name; });
    }
    return sections;
}

long BVSearchSuggestionsViewController::numberOfSections(ui::TableView&) {
    return static_cast<long>(sections_.size());
}

// A section out of range counts as having no rows.
long BVSearchSuggestionsViewController::numberOfRows(ui::TableView&, long section) {
    return section >= 0 && static_cast<std::size_t>(section) < sections_.size()
               ? static_cast<long>(sections_[static_cast<std::size_t>(section)].size())
               : 0;
}

std::optional<std::string> BVSearchSuggestionsViewController::titleForHeader(ui::TableView&, long section) {
    if (section < 0 || static_cast<std::size_t>(section) >= sections_.size() ||
        sections_[static_cast<std::size_t>(section)].empty()) {
        return std::nullopt;
    }
    // All rows of a section share its name, so the first one can supply the title.
    return sections_[static_cast<std::size_t>(section)].front().sectionName;
}

std::shared_ptr<ui::TableViewCell> BVSearchSuggestionsViewController::cellForRow(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::defaultStyle, reuseIdentifier);
    }
    // at() throws for an index outside sections_, where the other table methods return quietly, so
    // the table must be reloaded whenever sections_ changes.
    const auto& suggestion =
        sections_.at(static_cast<std::size_t>(indexPath.section)).at(static_cast<std::size_t>(indexPath.row));
    // A reused cell still carries its former row, so text and image are both set each time, even
    // for a suggestion without a symbol.
    cell->textLabel()->setText(qv_rowText(suggestion.text));
    cell->imageView()->setImage(ui::Image::systemNamed(suggestion.sfSymbolName.value_or("")));
    return cell;
}

void BVSearchSuggestionsViewController::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath) {
    if (indexPath.section < 0 || static_cast<std::size_t>(indexPath.section) >= sections_.size()) {
        return;
    }
    const auto& section = sections_[static_cast<std::size_t>(indexPath.section)];
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < section.size() && selected_) {
        // The reference points into sections_, which the next successful answer replaces, so the
        // receiver has to copy what it wants to keep.
        selected_(section[static_cast<std::size_t>(indexPath.row)]);
    }
}

} // namespace brivant
