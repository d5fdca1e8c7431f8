/*
 * Checks the list step without any screen: how its definition is read, how its local search
 * filters, and how a row and a picked result turn into JSON and back. Definitions are written as
 * JSON text and go through the step's builder, either for its error or for the finished step. The
 * two readers differ in strictness: the builder treats an optional key of the wrong type as
 * absent, while the JSON decoder refuses the whole row.
 */
#include "Steps/List/ListStep.h"
#include "Steps/List/ListStepResult.h"
#include "Steps/StepsTestSupport.h"

#include "Configuration/ParseError.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using brivant::BVListStep;
using brivant::ListStepItem;
using brivant::ListStepResult;

namespace {

std::string listStep(const std::string& members) {
    // The comma is added only when members follow, since a trailing one would not be valid JSON.
    // With "search": true as the members, the text ends in "uuid": "u", "search": true}.
    return R"({"type": "list", "identifier": "pick", "uuid": "u")" + (members.empty() ? "" : ", " + members) + "}";
}

// The builder's error for the definition, or none when it builds.
std::optional<std::string> buildError(const std::string& json) {
    brivant::testing::FakeImageLoadingService images;
    auto session = stepstest::freshSession();
    auto data = brivant::StepData::parse(fnd::Json::parse(json), images, session);
    EXPECT_TRUE(data.has_value());
    // Built with no translations, so the text of an error comes out unchanged and can be compared
    // whole.
    auto built = BVListStep::build(
        brivant::StepInfo{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                          session},
        stepstest::servicesWith({}));
    if (built) {
        return std::nullopt;
    }
    return built.error().localizedDescription();
}

std::string invalid(const std::string& cause) {
    // Wraps the cause as the parser's own error does, so the tests compare complete messages and
    // not fragments.
    return brivant::ParseError::invalidStepData(cause).description();
}

} // namespace

// The id is checked before the text: an empty object reports the missing id, not the missing text.
// An integer becomes its digits, text keeps its leading zeros, and 2.5 counts as no id at all.
TEST(BVListStep, AnItemNeedsAnIdAsTextOrIntegerAndAText) {
    const std::string missingId = invalid("List item is missing required 'id' property");
    const std::string missingText = invalid("List item is missing required 'text' property");
    struct Case {
        const char* item;
        // Exactly one of id and error is set in each case: the id when the item builds, the error
        // when it does not.
        std::optional<std::string> id;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases{
        {R"({"id": 7, "text": "A"})", "7", std::nullopt},
        {R"({"id": "007", "text": "A"})", "007", std::nullopt},
        {R"({"id": null, "text": "A"})", std::nullopt, missingId},
        {R"({"id": {"n": 1}, "text": "A"})", std::nullopt, missingId},
        {R"({"id": 2.5, "text": "A"})", std::nullopt, missingId},
        {R"({"text": "A"})", std::nullopt, missingId},
        {R"({})", std::nullopt, missingId},
        {R"({"id": 1, "text": 5})", std::nullopt, missingText},
        {R"({"id": 1})", std::nullopt, missingText},
    };
    for (const auto& c : cases) {
        // A good row first: the failing row still ends the build.
        auto json = listStep(std::string(R"("items": [{"id": 0, "text": "first"}, )") + c.item + "]");
        // Both sides are optional, so for a good item this compares none with none, meaning that
        // the build succeeded.
        EXPECT_EQ(buildError(json), c.error) << c.item;
        if (c.id) {
            // Built a second time because buildError hands back only the error and drops the step.
            auto step = stepstest::buildCoreStep<BVListStep>(brivant::CoreStepType::list, json,
                                                             stepstest::servicesWith({}), stepstest::freshSession());
            ASSERT_NE(step, nullptr);
            ASSERT_EQ(step->allItems().size(), 2u);
            // Index 1, since the good row placed in front takes index 0.
            EXPECT_EQ(step->allItems()[1].id(), *c.id) << c.item;
        }
    }
}

TEST(BVListStep, ReadsRowsSearchAndWorkflowsAndTranslatesOnlyTheTexts) {
    auto session = stepstest::freshSession();
    // The entries for "star" and "u" are traps: a symbol name or picture address sent through the
    // translation would come out as "Stern" or "U".
    auto services = stepstest::servicesWith({{"Red", "Rot"}, {"Bright", "Hell"}, {"star", "Stern"}, {"u", "U"}});
    auto step = stepstest::buildCoreStep<BVListStep>(brivant::CoreStepType::list, listStep(R"(
        "search": true, "workflows": [{"id": 12}, {"id": null}, {"id": "help"}, {"name": "x"}],
        "items": [{"id": 1, "text": "Red", "detailText": "Bright", "sfSymbolName": "star", "imageURL": "u"},
                  {"id": 2, "text": "Blue", "detailText": null, "sfSymbolName": 3}])"),
                                                     services, session);
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->showSearch());
    EXPECT_FALSE(step->showImagePlaceholder());
    // Unlike a row, a workflow without a usable id is left out and does not end the build: of four
    // entries, 12 and "help" remain.
    EXPECT_EQ(step->secondaryWorkflowIDs(), (std::vector<std::string>{"12", "help"}));
    // Blue has no translation and keeps its text. Its null detail text and its numeric symbol name
    // both count as absent.
    EXPECT_EQ(step->allItems(),
              (std::vector<ListStepItem>{ListStepItem("1", "Rot", "Hell", "star", "u"), ListStepItem("2", "Blue")}));
    EXPECT_EQ(step->session(), session);
    EXPECT_FALSE(step->title().has_value());
    EXPECT_FALSE(step->searchText().has_value());
    // Holds the hits of a search only, so it is empty here although the step has rows.
    EXPECT_TRUE(step->searchedItems().empty());

    // Arrays holding anything but objects count as absent as a whole; so do keys of another type.
    for (const char* members : {"", R"("items": [{"id": 1, "text": "A"}, 3], "workflows": [{"id": 1}, "x"])",
                                R"("items": {"id": 1, "text": "A"}, "workflows": {"id": 1}, "search": "true")"}) {
        auto odd =
            stepstest::buildCoreStep<BVListStep>(brivant::CoreStepType::list, listStep(members), services, session);
        ASSERT_NE(odd, nullptr) << members;
        EXPECT_TRUE(odd->allItems().empty()) << members;
        EXPECT_TRUE(odd->secondaryWorkflowIDs().empty()) << members;
        // The text "true" is not a boolean, so it does not switch the search on.
        EXPECT_FALSE(odd->showSearch()) << members;
    }
}

TEST(BVListStep, LocalSearchMatchesTheTextIgnoringCaseOnly) {
    auto step = stepstest::buildCoreStep<BVListStep>(brivant::CoreStepType::list, listStep(R"("items": [
        {"id": 1, "text": "xaby"}, {"id": 2, "text": "other", "detailText": "ab"}, {"id": "ab", "text": "none"},
        {"id": 4, "text": "CAB"}])"),
                                                     stepstest::servicesWith({}), stepstest::freshSession());
    ASSERT_NE(step, nullptr);
    auto texts = [&] {
        std::vector<std::string> shown;
        // Reads items(), the rows to show: the hits while there is a search text, and all rows
        // otherwise.
        for (const auto& item : step->items()) {
            shown.push_back(item.text());
        }
        return shown;
    };
    // Setting the text comes first, as updateSearchedItems filters by the text that is set at that
    // moment. "AB" finds "xaby" and "CAB", but neither the row with "ab" as its detail text nor
    // the one with it as its id.
    step->setSearchText("AB");
    step->updateSearchedItems();
    EXPECT_EQ(texts(), (std::vector<std::string>{"xaby", "CAB"}));
    step->setSearchText("zz");
    step->updateSearchedItems();
    // A search without hits shows no rows; it must not fall back to the full list.
    EXPECT_TRUE(texts().empty());
    // Empty text and no text both end the search: the hits are emptied, yet all four rows show
    // again.
    for (const std::optional<std::string>& cleared : {std::optional<std::string>(""), std::optional<std::string>()}) {
        step->setSearchText(cleared);
        step->updateSearchedItems();
        EXPECT_TRUE(step->searchedItems().empty());
        EXPECT_EQ(texts().size(), 4u);
    }
}

TEST(ListStepItem, DecodesIdsAsIntegerOrTextAndEncodesThemAsText) {
    auto item = fnd::JSONDecoder().decode<ListStepItem>(
        fnd::dataFromString(R"({"id": 42, "text": "Red", "detailText": null, "imageURL": "p.png"})"));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item, ListStepItem("42", "Red", std::nullopt, std::nullopt, "p.png"));
    auto encoded = fnd::JSONEncoder().encodeToJson(*item);
    ASSERT_TRUE(encoded.has_value());
    // The number 42 went in and the text "42" comes out. Fields without a value are left out, not
    // written as null.
    EXPECT_EQ(*encoded, fnd::Json::parse(R"({"id": "42", "text": "Red", "imageURL": "p.png"})"));

    auto text = fnd::JSONDecoder().decode<ListStepItem>(fnd::dataFromString(R"({"id": "x7", "text": "A"})"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->id(), "x7");

    // One fault each: no text, an object as id, no id, a number as symbol name, and an array where
    // an object belongs.
    for (const char* bad : {R"({"id": 1})", R"({"id": {"a": 1}, "text": "A"})", R"({"text": "A"})",
                            R"({"id": 1, "text": "A", "sfSymbolName": 4})", R"([1])"}) {
        EXPECT_FALSE(fnd::JSONDecoder().decode<ListStepItem>(fnd::dataFromString(bad)).has_value()) << bad;
    }
}

TEST(ListStepResult, TemplatesReadThePickedRowAndNavigationComparesItsText) {
    auto session = stepstest::freshSession();
    auto result = std::make_shared<ListStepResult>(
        "pick", std::make_shared<ListStepItem>("3", "Red", "Bright", std::nullopt, "red.png"));
    // Makes the result known to the session under its identifier, which is the first part of the
    // template paths below.
    session->appendProvider(result);
    EXPECT_EQ(session->resolveValue("{pick.selected.text} {pick.selected.id} {pick.selected.imageURL}"),
              "Red 3 red.png");
    EXPECT_EQ(result->navigationDestinationKey(), "Red");
    EXPECT_EQ(result->resultKey(), "Red");
    ASSERT_TRUE(result->jsonContent().has_value());
    // Compared as parsed JSON, so key order and spacing do not matter. The missing symbol name
    // must leave no key behind.
    EXPECT_EQ(fnd::Json::parse(*result->jsonContent()),
              fnd::Json::parse(R"({"identifier": "pick", "selected": {"id": "3", "text": "Red",
                                   "detailText": "Bright", "imageURL": "red.png"}})"));

    auto decoded = fnd::JSONDecoder().decode<ListStepResult>(fnd::dataFromString(*result->jsonContent()));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_NE(decoded->selected(), nullptr);
    // Compares the rows themselves, not the pointers, since decoding creates a row of its own.
    EXPECT_EQ(*decoded->selected(), *result->selected());

    // A result without a picked row is allowed; it then offers no content, no navigation key and
    // no JSON.
    ListStepResult nothing("pick", nullptr);
    EXPECT_TRUE(nothing.content().empty());
    EXPECT_FALSE(nothing.navigationDestinationKey().has_value());
    EXPECT_FALSE(nothing.jsonContent().has_value());
}
