/*
 * Pins which error each definition reader returns for a broken definition, down to the exact cause
 * text. Small adapters give the readers one signature, from JSON text to an optional ParseError,
 * so that a single table can drive them all. Rows with several defects show the order of the
 * checks, because a reader returns at its first error.
 */
#include "Configuration/LocationUploadServiceConfiguration.h"
#include "Configuration/NavigationRule.h"
#include "Configuration/StepData.h"
#include "Configuration/Translation.h"
#include "Configuration/WorkflowData.h"
#include "Session/Server.h"

#include "FakeImageLoadingService.h"

#include <gtest/gtest.h>

#include <functional>

using brivant::ParseError;
using Kind = ParseError::Kind;

namespace {

// Drops the value and keeps the error, which lets readers of different result types share one
// signature. No error means that reading succeeded. The location upload reader can also succeed
// with no configuration, and that counts as no error too, since only the outer result is tested.
template <class T> std::optional<ParseError> errorOf(const std::expected<T, ParseError>& result) {
    if (result) {
        return std::nullopt;
    }
    return result.error();
}

// Built on the first call and kept until the program ends, so the workflow and step readers can
// borrow one instance across rows.
brivant::testing::FakeImageLoadingService& images() {
    static brivant::testing::FakeImageLoadingService service;
    return service;
}

// The text itself has to be valid JSON, here and in the adapters below. The rows test missing keys
// and wrong types, not syntax.
std::optional<ParseError> readServer(const char* text) {
    return errorOf(brivant::Server::parse(fnd::Json::parse(text)));
}
// Gives an error only once a plugin id and a properties object are there; without them the reader
// has nothing to complain about.
std::optional<ParseError> readLocationUpload(const char* text) {
    return errorOf(brivant::LocationUploadServiceConfiguration::parse(fnd::Json::parse(text)));
}
// Returns errors of nested steps and navigation rules too, since the workflow reader reads those
// itself.
std::optional<ParseError> readWorkflow(const char* text) {
    return errorOf(brivant::WorkflowData::parse(fnd::Json::parse(text), images(), nullptr));
}
std::optional<ParseError> readStep(const char* text) {
    return errorOf(brivant::StepData::parse(fnd::Json::parse(text), images(), nullptr));
}
std::optional<ParseError> readLocale(const char* text) {
    return errorOf(brivant::TranslationLocale::parse(fnd::Json::parse(text)));
}
std::optional<ParseError> readTranslation(const char* text) {
    return errorOf(brivant::Translation::parse(fnd::Json::parse(text)));
}
// Reads one rule object with its list of targets, the same shape as an entry of a workflow's
// "navigationRules".
std::optional<ParseError> readRule(const char* text) {
    return errorOf(brivant::NavigationRule::parse(fnd::Json::parse(text)));
}

// One row of the table. The texts are string literals, so plain pointers to them stay valid for
// the whole test.
struct Case {
    std::function<std::optional<ParseError>(const char*)> read;
    const char* json;
    // Workflow, step and navigation rule have kinds of their own, while the server, location
    // upload and translation readers share invalidAppData. A nested error keeps its own kind: a
    // workflow with a broken step gives invalidStepData.
    Kind kind;
    const char* cause;
};

} // namespace

TEST(DefinitionReaders, EachReaderRaisesTheFirstErrorWithItsExactCause) {
    // Shared by a missing id, an id such as "1" or 1.5, a missing or numeric url, and a definition
    // that is an array. A url that is text but does not parse has a different cause, which ends
    // with that text and so ends in a space for "".
    const char* serverCause = "Invalid server: 'id' and 'url' must be provided";
    // Names both properties whichever one is missing, and also when the url is a number.
    const char* locationCause = "Missing required properties for LocationUploadService: 'url' and 'method'";
    // An empty step reports its type, and one with only a type reports the identifier although the
    // uuid is missing too, so the order is type, identifier, uuid. Steps [{}, "s"] give "Missing
    // steps" and not "Missing step type", which shows that the list must consist of objects before
    // any step is read. A workflow id may be text or a whole number, so 2.5, [1] and {} count as
    // missing. In the rule with two targets the first is complete and the second still causes the
    // error.
    const Case cases[] = {
        {readServer, R"({"url": "https://a.example"})", Kind::invalidAppData, serverCause},
        {readServer, R"({"id": "1", "url": "https://a.example"})", Kind::invalidAppData, serverCause},
        {readServer, R"({"id": 1.5, "url": "https://a.example"})", Kind::invalidAppData, serverCause},
        {readServer, R"({"id": 1})", Kind::invalidAppData, serverCause},
        {readServer, R"({"id": 1, "url": 7})", Kind::invalidAppData, serverCause},
        {readServer, R"({"id": 1, "url": ""})", Kind::invalidAppData, "Invalid server url: "},
        {readServer, R"({"id": 1, "url": "https://a b"})", Kind::invalidAppData, "Invalid server url: https://a b"},
        {readServer, R"([1, 2])", Kind::invalidAppData, serverCause},

        {readLocationUpload, R"({"pluginId": "p", "properties": {"url": "u"}})", Kind::invalidAppData, locationCause},
        {readLocationUpload, R"({"pluginId": "p", "properties": {"method": "post"}})", Kind::invalidAppData,
         locationCause},
        {readLocationUpload, R"({"pluginId": "p", "properties": {"url": 1, "method": "post"}})", Kind::invalidAppData,
         locationCause},

        {readWorkflow, R"({})", Kind::invalidWorkflowData, "Missing workflow id"},
        {readWorkflow, R"({"id": {}, "identifier": "w", "steps": []})", Kind::invalidWorkflowData,
         "Missing workflow id"},
        {readWorkflow, R"({"id": [1], "identifier": "w", "steps": []})", Kind::invalidWorkflowData,
         "Missing workflow id"},
        {readWorkflow, R"({"id": 2.5, "identifier": "w", "steps": []})", Kind::invalidWorkflowData,
         "Missing workflow id"},
        {readWorkflow, R"({"id": 1, "steps": []})", Kind::invalidWorkflowData, "Missing workflow identifier"},
        {readWorkflow, R"({"id": 1, "identifier": 5, "steps": []})", Kind::invalidWorkflowData,
         "Missing workflow identifier"},
        {readWorkflow, R"({"id": 1, "identifier": "w"})", Kind::invalidWorkflowData, "Missing steps"},
        {readWorkflow, R"({"id": 1, "identifier": "w", "steps": {}})", Kind::invalidWorkflowData, "Missing steps"},
        {readWorkflow, R"({"id": 1, "identifier": "w", "steps": [{}, "s"]})", Kind::invalidWorkflowData,
         "Missing steps"},
        // Errors of nested readers pass through unchanged.
        {readWorkflow,
         R"({"id": 1, "identifier": "w", "steps": [{"type": "t", "identifier": "a", "uuid": "u"},
                                                   {"type": "t", "identifier": "b"}]})",
         Kind::invalidStepData, "Missing UUID"},
        {readWorkflow, R"({"id": 1, "identifier": "w", "steps": [], "navigationRules": [{"rules": []}]})",
         Kind::invalidNavigationRule, "Missing 'from' stepIdentifier"},

        {readStep, R"({})", Kind::invalidStepData, "Missing step type"},
        {readStep, R"({"identifier": "a"})", Kind::invalidStepData, "Missing step type"},
        {readStep, R"({"type": "t"})", Kind::invalidStepData, "Missing identifier"},
        {readStep, R"({"type": "t", "identifier": 5, "uuid": "u"})", Kind::invalidStepData, "Missing identifier"},
        {readStep, R"({"type": "t", "identifier": "a"})", Kind::invalidStepData, "Missing UUID"},

        {readLocale, R"({"translations": []})", Kind::invalidAppData, "No language id"},
        {readLocale, R"({"language_id": "en"})", Kind::invalidAppData, "No translations provided"},
        {readLocale, R"({"language_id": "en", "translations": {}})", Kind::invalidAppData, "No translations provided"},
        {readLocale, R"({"language_id": "en", "translations": ["x"]})", Kind::invalidAppData,
         "No translations provided"},
        {readLocale, R"({"language_id": "en", "translations": [{"id": 1, "from": "a", "to": "b"}]})",
         Kind::invalidAppData, "No translation locale Id"},

        {readTranslation, R"({"from": "a", "to": "b", "locale_id": 1})", Kind::invalidAppData, "No translation Id"},
        {readTranslation, R"({"id": "1", "from": "a", "to": "b", "locale_id": 1})", Kind::invalidAppData,
         "No translation Id"},
        {readTranslation, R"({"id": 1, "to": "b", "locale_id": 1})", Kind::invalidAppData, "No base language string"},
        {readTranslation, R"({"id": 1, "from": "a", "locale_id": 1})", Kind::invalidAppData, "No translated string"},
        {readTranslation, R"({"id": 1, "from": "a", "to": "b"})", Kind::invalidAppData, "No translation locale Id"},
        {readTranslation, R"({"id": 1, "from": "a", "to": "b", "locale_id": "2"})", Kind::invalidAppData,
         "No translation locale Id"},

        {readRule, R"({"rules": []})", Kind::invalidNavigationRule, "Missing 'from' stepIdentifier"},
        {readRule, R"({"from": 3})", Kind::invalidNavigationRule, "Missing 'from' stepIdentifier"},
        {readRule, R"({"from": "a", "rules": [{"to": "b"}, {"value": "x"}]})", Kind::invalidNavigationRule,
         "Missing 'to' stepIdentifier"},
        {readRule, R"({"from": "a", "rules": [{"to": 1}]})", Kind::invalidNavigationRule,
         "Missing 'to' stepIdentifier"},
    };
    for (const auto& c : cases) {
        // Many rows share a cause, so the JSON text is what identifies a failing one.
        SCOPED_TRACE(c.json);
        auto error = c.read(c.json);
        // Guards the accesses below. A row that reads without an error ends the test here, so the
        // rows after it do not run, while a wrong kind or cause lets the loop go on.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->cause(), c.cause);
    }
}
