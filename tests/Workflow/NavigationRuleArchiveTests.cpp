/*
 * Encodes navigation rules to their archived JSON and decodes them back, covering both the round
 * trip and the ways decoding fails. The archive differs from the workflow definition in two
 * places: it keeps destinations under "destinationsRules", and it wraps the operand in an object
 * with a "rawValue". Failures come in two kinds, told apart by whether the decoding error carries
 * an underlying error.
 */
#include "Configuration/NavigationRule.h"

#include <gtest/gtest.h>

using brivant::NavigationDestinationRule;
using brivant::NavigationRule;
using brivant::NavigationRuleOperand;
using fnd::Json;

TEST(NavigationRuleArchive, UsesDestinationsRulesAndTheOperandAsARawValueObject) {
    NavigationRule rule{"age",
                        {{"adult", "age.answer", NavigationRuleOperand::isEqual, "yes"},
                         {"fallback", std::nullopt, std::nullopt, std::nullopt}}};
    auto json = fnd::JSONEncoder().encodeToJson(rule);
    ASSERT_TRUE(json.has_value());
    // Absent optionals are left out instead of written as null, so the fallback destination
    // shrinks to its "to" key. Key order matters too, since the text is compared whole.
    EXPECT_EQ(json->dump(), R"({"from":"age","destinationsRules":[{"to":"adult","propertyKeyPath":"age.answer",)"
                            R"("operand":{"rawValue":"=="},"value":"yes"},{"to":"fallback"}]})");
    EXPECT_EQ(fnd::JSONDecoder().decodeFromJson<NavigationRule>(*json), rule);

    // The definition's key is not the archive's.
    EXPECT_FALSE(fnd::JSONDecoder().decodeFromJson<NavigationRule>(Json::parse(R"({"from": "a", "rules": []})")));
    // Reading is more lenient than writing: an explicit null and a missing key, here "value", both
    // give an empty optional.
    auto nullOptionals = fnd::JSONDecoder().decodeFromJson<NavigationDestinationRule>(
        Json::parse(R"({"to": "b", "propertyKeyPath": null, "operand": null})"));
    ASSERT_TRUE(nullOptionals.has_value());
    EXPECT_EQ(*nullOptionals, (NavigationDestinationRule{"b", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(NavigationRuleArchive, AnOperandOtherThanEqualityFailsAsUnsupported) {
    auto failed = fnd::JSONDecoder().decodeFromJson<NavigationRule>(Json::parse(
        R"({"from": "a", "destinationsRules": [{"to": "b", "operand": {"rawValue": "!="}, "value": "x"}]})"));
    ASSERT_FALSE(failed.has_value());
    ASSERT_TRUE(failed.error().underlyingError.has_value());
    // The reference points into failed, which must outlive it.
    const fnd::Error& cause = *failed.error().underlyingError;
    EXPECT_EQ(cause.domain(), "BrivantCore.ParseError");
    EXPECT_EQ(cause.code(), 6);
    EXPECT_EQ(cause.localizedDescription(), "Invalid navigation rule data: Unsupported rule operand");

    // The operand as a bare text, or without its raw value, is the decoder's own error.
    for (const char* operand : {R"("==")", R"({})"}) {
        SCOPED_TRACE(operand);
        // Each round starts from a valid destination and spoils only the operand, so nothing else
        // can cause the failure.
        Json json = Json::parse(R"({"to": "b"})");
        json["operand"] = Json::parse(operand);
        auto result = fnd::JSONDecoder().decodeFromJson<NavigationDestinationRule>(json);
        ASSERT_FALSE(result.has_value());
        EXPECT_FALSE(result.error().underlyingError.has_value());
    }
}
