/*
 * Builds a list step from its JSON content and loads its rows from a server. The screen first
 * stores the search, section and sort values on the step; loadContent then resolves the configured
 * URL through the session, adds those values as query items and passes the request and the
 * completion on to the step services. The values are read when a load starts, so a changed one has
 * no effect until loadContent runs again.
 */
#include "Steps/NetworkList/BVNetworkListStep.h"

#include "Network/CredentialStore.h"
#include "Steps/NetworkList/BVNetworkListStepViewController.h"
#include "Steps/NetworkList/NetworkListItemTask.h"
#include "Workflow/StepServices.h"
#include "foundation/Json.h"
#include "foundation/URLComponents.h"

#include <utility>

namespace brivant {

// The base takes the theme out of stepContext before the member initializer moves stepContext
// away, since bases are initialised first.
BVNetworkListStep::BVNetworkListStep(std::string identifier, StepContext stepContext, Contents contents, Fields fields,
                                     std::shared_ptr<Session> session, std::shared_ptr<StepServices> services)
    : ListStep(std::move(identifier), stepContext.theme, std::move(contents), std::move(session), std::move(services)),
      fields_(std::move(fields)), stepContext_(std::move(stepContext)) {}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVNetworkListStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    const auto& content = stepInfo.data.content;
    const LocalizationService noTranslations;
    // With null services the texts go through a default-constructed LocalizationService, so the
    // pointer is not dereferenced.
    const auto& localization = services ? services->localizationService() : noTranslations;
    Fields fields;
    fields.url = fnd::jsonString(content, "url");
    fields.emptyText = localization.translate(fnd::jsonString(content, "emptyText"));
    Contents contents;
    contents.secondaryWorkflowIDs = secondaryWorkflowIDs(content);
    fields.isSearchEnabled = fnd::jsonBoolean(content, "search").value_or(false);
    contents.showImagePlaceholder = fnd::jsonBoolean(content, "showPlaceholderImage").value_or(false);
    if (const auto* sortFields = fnd::jsonArrayOfObjects(content, "sortFieldItems")) {
        for (const auto& object : *sortFields) {
            auto item = SortFieldItem::fromDictionary(object);
            if (!item) {
                return std::unexpected(std::move(item.error()));
            }
            fields.sortFieldItems.push_back(std::move(*item));
        }
    }
    fields.areSearchSuggestionsEnabled = fnd::jsonBoolean(content, "searchSuggestions").value_or(false);
    fields.searchSuggestionsURLPath = fnd::jsonString(content, "searchSuggestionsURL");
    // The constructor is private, out of reach for make_shared, hence the plain new.
    return std::shared_ptr<BVNetworkListStep>(new BVNetworkListStep(stepInfo.data.identifier, stepInfo.context,
                                                                    std::move(contents), std::move(fields),
                                                                    stepInfo.session, services));
}

// Items are added behind those the URL already has, and none is replaced: with the search q=tea
// and a descending sort on name, /list?page=1 becomes /list?page=1&q=tea&sort=name&order=desc.
std::optional<fnd::URL> BVNetworkListStep::urlWithQueryItems(const fnd::URL& url) const {
    auto components = fnd::URLComponents::fromURL(url, false);
    auto items = components.queryItems().value_or(std::vector<fnd::URLQueryItem>{});
    if (searchQuery_) {
        items.push_back({searchQuery_->first, searchQuery_->second});
    }
    if (sectionNameQuery_) {
        items.push_back({sectionNameQuery_->first, sectionNameQuery_->second});
    }
    if (sortFieldQuery_) {
        items.push_back({"sort", sortFieldQuery_->name()});
        items.push_back({"order", sortFieldQuery_->order() == SortField::Order::ascending ? "asc" : "desc"});
    }
    // An empty list would leave a bare "?" where the URL had no query.
    if (!items.empty()) {
        components.setQueryItems(items);
    }
    auto made = components.url();
    return made ? made->absoluteURL() : made;
}

void BVNetworkListStep::loadContent(LoadCompletion completion) {
    // Holds completion by reference, so it can be used only before completion is moved into
    // perform at the end.
    auto badURL = [&] { completion(std::unexpected(fnd::URLError::make(fnd::URLError::badURL))); };
    if (!fields_.url) {
        badURL();
        return;
    }
    auto resolved = session()->resolveURL(*fields_.url);
    if (!resolved) {
        badURL();
        return;
    }
    // Without a credential store the request goes out with no credential; a store that fails to
    // give the token ends the load with its error instead.
    std::optional<Credential> credential;
    if (const auto& store = services()->credentialStore()) {
        auto token = store->retrieveCredential(CredentialType::token, false);
        if (!token) {
            completion(std::unexpected(toError(token.error())));
            return;
        }
        credential = std::move(*token);
    }
    // If no URL can be made with the query items, the plain resolved one is requested.
    auto requestURL = urlWithQueryItems(*resolved).value_or(*resolved);
    services()->perform(NetworkListItemTask(std::move(requestURL), std::move(credential)), session(),
                        std::move(completion));
}

// The step must already be owned by a shared_ptr, as build arranges, because shared_from_this
// depends on it.
std::shared_ptr<StepViewController> BVNetworkListStep::instantiateViewController() {
    return std::make_shared<BVNetworkListStepViewController>(
        std::static_pointer_cast<BVNetworkListStep>(ListStep::shared_from_this()));
}

} // namespace brivant
