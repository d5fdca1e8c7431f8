/*
 * Checks a result that holds one picked item or none: its coded form, the text it offers as key
 * and destination, and what it gives to session paths. Two helpers turn a result into JSON text
 * and back, so that the tests can compare exact text. The cases go from a selected item to an
 * empty selection, then to input that must not decode, and end with lookups through a session.
 */
#include "Session/SelectionResult.h"
#include "Session/Session.h"

#include "SessionFakes.h"
#include "support/TempDirectory.h"
#include "support/TestPlugin.h"

#include <gtest/gtest.h>

namespace {

// A picked row: its text names the selection.
using Fruit = testsupport::PickItem;
using FruitResult = brivant::SelectionResult<Fruit>;

// A failed encode becomes the text "(failed)", so a comparison reports a mismatch and the empty
// outcome is not dereferenced.
std::string encodedFruit(const FruitResult& result) {
    auto data = fnd::JSONEncoder().encode(result);
    return data ? std::string(data->begin(), data->end()) : "(failed)";
}

// Hands back the decoding outcome unopened, because some tests expect a failure.
std::expected<FruitResult, fnd::DecodingError> decodedFruit(std::string_view text) {
    return fnd::JSONDecoder().decode<FruitResult>(fnd::Data(text.begin(), text.end()));
}

TEST(SelectionResult, WithASelectedItem) {
    FruitResult result("fruit", std::make_shared<Fruit>("7", "Apples"));
    EXPECT_EQ(encodedFruit(result), R"({"identifier":"fruit","selected":{"id":"7","text":"Apples"}})");
    // The JSON content is the full coded form, identifier included, whereas content() below holds
    // just the selected item under that identifier.
    EXPECT_EQ(result.jsonContent(), encodedFruit(result));
    EXPECT_EQ(result.resultKey(), "Apples");
    EXPECT_EQ(result.navigationDestinationKey(), "Apples");
    EXPECT_EQ(result.content(),
              (brivant::ValueProvider::Content{{"fruit", fnd::Any::Map{{"selected", result.selected()->value()}}}}));
    EXPECT_EQ(result.fetchValue("selected"), result.selected()->value());
    // This compares pointers: the provider is the stored item itself, not a copy.
    EXPECT_EQ(result.fetchProvider("selected"), result.selected());
    EXPECT_FALSE(result.fetchValue("Selected").hasValue());
    EXPECT_EQ(result.fetchProvider("identifier"), nullptr);

    auto back = decodedFruit(encodedFruit(result));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->identifier(), "fruit");
    ASSERT_NE(back->selected(), nullptr);
    EXPECT_EQ(back->selected()->fetchValue("id"), fnd::Any("7"));
    EXPECT_EQ(back->resultKey(), "Apples");
}

TEST(SelectionResult, WithoutASelectedItem) {
    FruitResult result("fruit", nullptr);
    // An empty selection leaves the member out instead of writing null. Encoding still works,
    // although jsonContent() gives nothing.
    EXPECT_EQ(encodedFruit(result), R"({"identifier":"fruit"})");
    EXPECT_EQ(result.jsonContent(), std::nullopt);
    EXPECT_EQ(result.resultKey(), std::nullopt);
    EXPECT_EQ(result.navigationDestinationKey(), std::nullopt);
    EXPECT_TRUE(result.content().empty());
    EXPECT_FALSE(result.fetchValue("selected").hasValue());
    EXPECT_EQ(result.fetchProvider("selected"), nullptr);

    auto back = decodedFruit(R"({"identifier":"fruit"})");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->selected(), nullptr);
}

TEST(SelectionResult, DecodingErrors) {
    // In order: no identifier, an identifier that is a number, an item without its text, and an
    // item that is a bare string. The selection may be left out, but one that is present must be
    // complete.
    for (const char* text :
         {R"({"selected":{"id":"7","text":"Apples"}})", R"({"identifier":3})",
          R"({"identifier":"fruit","selected":{"id":"7"}})", R"({"identifier":"fruit","selected":"Apples"})"}) {
        EXPECT_FALSE(decodedFruit(text).has_value()) << text;
    }
}

TEST(SelectionResult, SessionPathsWalkIntoTheItem) {
    testsupport::TempDirectory directory;
    auto session = testsupport::makeSession(fnd::FileManager::create(directory.path()));
    session->appendProvider(std::make_shared<FruitResult>("fruit", std::make_shared<Fruit>("7", "Apples")));
    session->appendProvider(std::make_shared<FruitResult>("none", nullptr));
    EXPECT_EQ(session->resolveValue("{fruit.selected.text} #{fruit.selected.id}"), "Apples #7");
    EXPECT_EQ(session->fetchValue("fruit.selected"), (fnd::Any::Map{{"id", "7"}, {"text", "Apples"}}));
    // The result stored as "none" has no JSON text, so the session leaves out its key altogether.
    EXPECT_EQ(session->jsonContent(), R"({"fruit": {"identifier":"fruit","selected":{"id":"7","text":"Apples"}}})");
}

} // namespace
