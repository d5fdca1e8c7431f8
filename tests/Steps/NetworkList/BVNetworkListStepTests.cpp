/*
 * Checks how a network list step is read from JSON and how it forms the address it loads. Each
 * test builds a step from a few JSON members over a fixed skeleton, then reads its getters, joins
 * its query setters to a resolved URL, or starts a load. The session supplies the server and the
 * values for templates such as {pager.page}, so it must be filled before a URL is resolved. No
 * server runs here: the one load tried must fail by itself.
 */
#include "Steps/NetworkList/BVNetworkListStep.h"
#include "Steps/StepsTestSupport.h"

#include "Configuration/ParseError.h"
#include "foundation/URLComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVNetworkListStep;
using brivant::SortField;
using brivant::SortFieldItem;

namespace {

// The members are pasted as raw JSON pairs without a leading comma; the helper adds ", " only when
// there are some, so an empty string still gives a valid object.
std::string networkList(const std::string& members) {
    return R"({"type": "networkList", "identifier": "goods", "uuid": "u")" + (members.empty() ? "" : ", " + members) +
           "}";
}

// The translation table also maps "u" to "X", and the tests use "u" as their URL. A URL that went
// through translation by mistake would read "X", while "Empty" has to come out as "Leer".
std::shared_ptr<BVNetworkListStep> build(const std::string& members,
                                         std::shared_ptr<brivant::Session> session = stepstest::freshSession()) {
    return stepstest::buildCoreStep<BVNetworkListStep>(brivant::CoreStepType::networkList, networkList(members),
                                                       stepstest::servicesWith({{"Empty", "Leer"}, {"u", "X"}}),
                                                       session);
}

} // namespace

TEST(BVNetworkListStep, ReadsItsKeysTranslatingOnlyTheEmptyText) {
    auto step = build(R"("url": "u", "emptyText": "Empty", "search": true, "searchSuggestions": true,
        "searchSuggestionsURL": "u", "showPlaceholderImage": true, "workflows": [{"id": 3}],
        "items": [{"id": 1, "text": "ignored"}],
        "sortFieldItems": [{"listItemId": "p", "name": "price", "ascending": true, "descending": false}])");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->url(), "u");
    EXPECT_EQ(step->contentURL(), "u");
    EXPECT_EQ(step->searchSuggestionsURLPath(), "u");
    EXPECT_EQ(step->emptyText(), "Leer");
    EXPECT_TRUE(step->isSearchEnabled());
    EXPECT_FALSE(step->showSearch());
    EXPECT_TRUE(step->areSearchSuggestionsEnabled());
    EXPECT_TRUE(step->showImagePlaceholder());
    // The JSON does hold an "items" entry, but a network list takes its rows from the server, so
    // the key must leave no trace. The numeric workflow id 3, in contrast, is accepted and turned
    // into the string "3".
    EXPECT_TRUE(step->allItems().empty());
    EXPECT_EQ(step->secondaryWorkflowIDs(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(step->sortFieldItems(), (std::vector<SortFieldItem>{{"p", "price", true, false}}));
    EXPECT_EQ(step->stepContext().workflowName, "Visit");

    // An empty array, an array that mixes an object with a number, and a bare object all count as
    // no sort options, and the step is still built. The incomplete object in the second case does
    // not raise the missing-key error, because of the 4 beside it.
    for (const char* sortFields : {R"("sortFieldItems": [])", R"("sortFieldItems": [{"listItemId": "p"}, 4])",
                                   R"("sortFieldItems": {"listItemId": "p"})"}) {
        auto plain = build(sortFields);
        ASSERT_NE(plain, nullptr) << sortFields;
        EXPECT_TRUE(plain->sortFieldItems().empty()) << sortFields;
        EXPECT_FALSE(plain->url().has_value());
    }
}

TEST(BVNetworkListStep, EverySortOptionNeedsAllFourKeys) {
    const auto expected = brivant::ParseError::invalidStepData("Mandatory sortFieldItem property not found.");
    // Two entries lack a key and two hold a value of the wrong type: the string "true" for a
    // boolean and the number 1 for a string id. No conversion takes place, so a wrong type counts
    // as a missing key.
    for (const char* entry : {R"({"listItemId": "p", "name": "price", "ascending": true})",
                              R"({"listItemId": "p", "name": "price", "ascending": "true", "descending": true})",
                              R"({"listItemId": 1, "name": "price", "ascending": true, "descending": true})",
                              R"({"listItemId": "p", "ascending": true, "descending": true})"}) {
        auto item = SortFieldItem::fromDictionary(fnd::Json::parse(entry));
        ASSERT_FALSE(item.has_value()) << entry;
        EXPECT_EQ(item.error().localizedDescription(), expected.description()) << entry;

        brivant::testing::FakeImageLoadingService images;
        auto session = stepstest::freshSession();
        auto data = brivant::StepData::parse(
            fnd::Json::parse(networkList(std::string(R"("sortFieldItems": [)") + entry + "]")), images, session);
        // Parsing the step data succeeds even with the broken entry; the error comes from building
        // the step, with the same text that the entry gives by itself.
        ASSERT_TRUE(data.has_value());
        auto built = BVNetworkListStep::build(
            brivant::StepInfo{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                              session},
            stepstest::servicesWith({}));
        ASSERT_FALSE(built.has_value()) << entry;
        EXPECT_EQ(built.error().localizedDescription(), expected.description());
    }
}

TEST(BVNetworkListStep, QueryItemsFollowTheTemplatesOwnInOrderSearchSectionSortAndOrder) {
    auto session = stepstest::freshSession();
    session->setEnvironment(brivant::Server{1, *fnd::URL::parse("https://shop.example/api/")});
    session->appendSessionValues({{"pager", fnd::Any::Map{{"page", std::int64_t(2)}}}});
    auto step = build(R"("url": "items?page={pager.page}")", session);
    ASSERT_NE(step, nullptr);
    // Resolves the template anew on each call and then adds the step's current query items, so one
    // step can be asked again after every setter. "none" stands for a failure at either stage.
    auto query = [&] {
        auto resolved = session->resolveURL(*step->url());
        auto url = resolved ? step->urlWithQueryItems(*resolved) : std::nullopt;
        return url ? url->absoluteString() : std::string("none");
    };
    EXPECT_EQ(query(), "https://shop.example/api/items?page=2");
    step->setSearchQuery(BVNetworkListStep::QueryItem{"q", "red"});
    step->setSectionNameQuery(BVNetworkListStep::QueryItem{"sectionName", "Shoes"});
    step->setSortFieldQuery(SortField::descending("price"));
    EXPECT_EQ(query(), "https://shop.example/api/items?page=2&q=red&sectionName=Shoes&sort=price&order=desc");
    step->setSortFieldQuery(SortField::ascending("name"));
    step->setSectionNameQuery(std::nullopt);
    EXPECT_EQ(query(), "https://shop.example/api/items?page=2&q=red&sort=name&order=asc");
    // Clearing the sort removes both "sort" and "order", while the search set earlier stays.
    step->setSortFieldQuery(std::nullopt);
    EXPECT_EQ(query(), "https://shop.example/api/items?page=2&q=red");

    // A typed text stays one value, whatever it holds.
    step->setSearchQuery(BVNetworkListStep::QueryItem{"q", "a&b=c+d"});
    // Parsed back into pairs, because an unescaped "a&b=c+d" would split into q=a and b=c+d, or
    // turn the plus into a space.
    auto components = fnd::URLComponents::parse(query());
    ASSERT_TRUE(components.has_value());
    EXPECT_EQ(components->queryItems(), (std::vector<fnd::URLQueryItem>{{"page", "2"}, {"q", "a&b=c+d"}}));
}

TEST(BVNetworkListStep, WithoutAUsableURLEveryLoadFailsAtOnceWithBadURL) {
    auto session = stepstest::freshSession();
    // The three cases are no URL at all, a template whose value the fresh session lacks, and a
    // number where a string belongs.
    for (const char* members : {"", R"("url": "{pager.page}")", R"("url": 5)"}) {
        auto step = build(members, session);
        ASSERT_NE(step, nullptr);
        std::optional<std::expected<std::vector<brivant::ListStepItem>, fnd::Error>> answer;
        step->loadContent([&](auto result) { answer = std::move(result); });
        // Nothing runs the main queue between the call and this check, so the answer must have
        // been given inside loadContent itself. The optional tells a callback that never ran from
        // one that brought an error.
        ASSERT_TRUE(answer.has_value()) << members;
        ASSERT_FALSE(answer->has_value()) << members;
        EXPECT_EQ(answer->error().code(), fnd::URLError::badURL) << members;
    }
}
