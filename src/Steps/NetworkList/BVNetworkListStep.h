#pragma once

#include "Steps/List/ListStep.h"
#include "Steps/NetworkList/SortFieldItem.h"
#include "Steps/Shared/RemoteContentStepViewController.h"
#include "foundation/URL.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivant {

// A remote list that can be searched and sorted on the server: what its screen reads, and the query it sets.
template <class Response> class FilterRemoteContentStep : public virtual RemoteContentStep<Response> {
public:
    using QueryItem = std::pair<std::string, std::string>;

    virtual bool isSearchEnabled() const = 0;
    virtual bool areSearchSuggestionsEnabled() const = 0;
    virtual const std::optional<std::string>& searchSuggestionsURLPath() const = 0;
    virtual const std::vector<SortFieldItem>& sortFieldItems() const = 0;
    virtual const std::optional<std::string>& emptyText() const = 0;

    virtual void setSearchQuery(std::optional<QueryItem> query) = 0;
    virtual void setSectionNameQuery(std::optional<QueryItem> query) = 0;
    virtual void setSortFieldQuery(std::optional<SortField> sort) = 0;
    // The URL with the search, section and sort query items after its own; none when it has no components.
    virtual std::optional<fnd::URL> urlWithQueryItems(const fnd::URL& url) const = 0;
};

// The "networkList" step: a list whose rows a server sends, for the search, suggestion section and sort the screen
// sets.
class BVNetworkListStep : public ListStep,
                          public SyncableRemoteContentStep<std::vector<ListStepItem>>,
                          public FilterRemoteContentStep<std::vector<ListStepItem>> {
public:
    struct Fields {
        std::optional<std::string> url;
        std::optional<std::string> emptyText;
        bool isSearchEnabled = false;
        std::vector<SortFieldItem> sortFieldItems;
        bool areSearchSuggestionsEnabled = false;
        std::optional<std::string> searchSuggestionsURLPath;
    };

    // "url", "emptyText" (translated), "workflows", "search", "showPlaceholderImage", "sortFieldItems" (the first
    // bad entry ends the build), "searchSuggestions" and "searchSuggestionsURL"; no "items".
    static std::expected<std::shared_ptr<Step>, fnd::Error> build(const StepInfo& stepInfo,
                                                                  const std::shared_ptr<StepServices>& services);

    const std::optional<std::string>& url() const { return fields_.url; }
    const std::optional<QueryItem>& searchQuery() const { return searchQuery_; }
    const std::optional<QueryItem>& sectionNameQuery() const { return sectionNameQuery_; }
    const std::optional<SortField>& sortFieldQuery() const { return sortFieldQuery_; }

    bool isSearchEnabled() const override { return fields_.isSearchEnabled; }
    bool areSearchSuggestionsEnabled() const override { return fields_.areSearchSuggestionsEnabled; }
    const std::optional<std::string>& searchSuggestionsURLPath() const override {
        return fields_.searchSuggestionsURLPath;
    }
    const std::vector<SortFieldItem>& sortFieldItems() const override { return fields_.sortFieldItems; }
    const std::optional<std::string>& emptyText() const override { return fields_.emptyText; }
    void setSearchQuery(std::optional<QueryItem> query) override { searchQuery_ = std::move(query); }
    void setSectionNameQuery(std::optional<QueryItem> query) override { sectionNameQuery_ = std::move(query); }
    void setSortFieldQuery(std::optional<SortField> sort) override { sortFieldQuery_ = std::move(sort); }
    std::optional<fnd::URL> urlWithQueryItems(const fnd::URL& url) const override;

    const StepContext& stepContext() const override { return stepContext_; }
    std::shared_ptr<Session> session() const override { return ListStep::session(); }
    std::shared_ptr<StepServices> services() const override { return ListStep::services(); }
    std::optional<std::string> contentURL() const override { return fields_.url; }
    // Early failures (no URL, none resolved, the credential store, no service) answer at once; the rest on the main
    // queue. Neither the rows nor the resolved URL are stored here.
    void loadContent(LoadCompletion completion) override;

    std::shared_ptr<StepViewController> instantiateViewController() override;

private:
    BVNetworkListStep(std::string identifier, StepContext stepContext, Contents contents, Fields fields,
                      std::shared_ptr<Session> session, std::shared_ptr<StepServices> services);

    Fields fields_;
    StepContext stepContext_;
    std::optional<QueryItem> searchQuery_;
    std::optional<QueryItem> sectionNameQuery_;
    std::optional<SortField> sortFieldQuery_;
};

} // namespace brivant
