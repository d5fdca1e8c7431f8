/*
 * Turns the query part of app links into a workflow id plus optional session values, and checks
 * how that result is merged into a configuration context. The current form takes the id from uuid
 * and nests bracketed sessionValues names into maps and lists; the legacy form takes workflow_id
 * and files the remaining items under the deeplink id. Expected session values are written as JSON
 * and converted, so each table row can be compared as a whole. The last test checks that merging
 * replaces the modal workflow and leaves the rest of the source alone.
 */
#include "Configuration/AppConfigurationContext.h"
#include "Configuration/WorkflowInfo.h"
#include "foundation/Json.h"

#include <gtest/gtest.h>

using brivant::AppConfigurationContext;
using brivant::URLModalWorkflowInfoConverter;
using brivant::WorkflowInfo;
using fnd::Json;

namespace {

// The query is appended as written, so percent escapes in a table row reach the URL parser
// untouched.
std::optional<WorkflowInfo> current(const std::string& query) {
    return URLModalWorkflowInfoConverter::parseWorkflowInfo(fnd::URL::parse("app://open?" + query).value());
}

std::optional<WorkflowInfo> legacy(const std::string& query) {
    return URLModalWorkflowInfoConverter::parseLegacyWorkflowInfo(fnd::URL::parse("app://open?" + query).value());
}

// Session values written as JSON: texts, arrays and objects.
fnd::Any anyValue(const Json& json) {
    // Values from a query are texts, so an expected age is written "30" and not 30; numbers and
    // booleans have no branch here.
    if (json.is_string()) {
        return json.get<std::string>();
    }
    if (json.is_array()) {
        fnd::Any::List list;
        for (const auto& element : json) {
            list.push_back(anyValue(element));
        }
        return list;
    }
    fnd::Any::Map map;
    for (const auto& [key, element] : json.items()) {
        map.emplace(key, anyValue(element));
    }
    return map;
}

// The outermost JSON value has to be an object, since the map pointer is dereferenced directly.
// The map is copied out before the temporary holding it goes away.
fnd::Any::Map values(const std::string& json) {
    return *anyValue(Json::parse(json)).getIf<fnd::Any::Map>();
}

} // namespace

// Bracket names build maps, and empty brackets build lists: [a][][x]=1 and [a][][y]=2 become the
// list "1", "2" under a, with x and y lost. Using a both as map and as list leaves it an empty
// map. The keys first_name and a.b are dropped, as is a name whose bracket is not closed, and the
// items beside them survive.
TEST(WorkflowLink, CurrentFormNestsSessionValues) {
    const struct {
        const char* query;
        const char* workflow;
        // The row "{}" expects a map that is present but empty, which is not the same as no
        // session values.
        const char* values;
    } cases[] = {
        {"uuid=abc", "abc", "{}"},
        {"uuid=", "", "{}"},
        {"uuid=abc&sessionValues=x", "abc", "{}"},
        {"uuid=abc&sessionValues[]=x", "abc", "{}"},
        {"uuid=w&sessionValues[user][name]=Ann&sessionValues[user][age]=30&sessionValues[tags][]=a"
         "&sessionValues[tags][]=b",
         "w", R"({"user": {"name": "Ann", "age": "30"}, "tags": ["a", "b"]})"},
        {"uuid=w&sessionValues[flag]", "w", R"({"flag": ""})"},
        {"uuid=w&sessionValues[a][][x]=1&sessionValues[a][][y]=2", "w", R"({"a": ["1", "2"]})"},
        {"uuid=w&sessionValues[a][b]=1&sessionValues[a][]=2", "w", R"({"a": {}})"},
        {"uuid=w&sessionValues[first_name]=x", "w", "{}"},
        {"uuid=w&session_values[a]=1", "w", "{}"},
        {"uuid=w&sessionValues[a.b]=1&sessionValues[b=1&sessionValues[c]=%E2%9C%93", "w", R"({"c": "\u2713"})"},
        {"uuid=w&sessionValues%5Bcity%5D=Gent%20Centrum&other=1", "w", R"({"city": "Gent Centrum"})"},
        // Decided: a full key given twice keeps its last value; a key that is both leaf and container is empty.
        {"uuid=a&uuid=b", "b", "{}"},
        {"uuid=w&sessionValues[a]=1&sessionValues[a]=2", "w", R"({"a": "2"})"},
        {"uuid=w&sessionValues[a]=1&sessionValues[a][b]=2&sessionValues[c]=3", "w", R"({"a": {}, "c": "3"})"},
        {"uuid=w&sessionValues[a][b]=2&sessionValues[a]=1", "w", R"({"a": {}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto info = current(c.query);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->workflowId, c.workflow);
        EXPECT_EQ(info->initialSessionValues, values(c.values));
    }
}

// A uuid with brackets is a container and not a text, and adding uuid[x] to a plain uuid spoils
// the plain one too. The name is matched with its case, so Uuid does not count.
TEST(WorkflowLink, CurrentFormNeedsATextUuid) {
    for (const char* query : {"sessionValues[a]=1", "uuid[x]=1", "uuid[]=1", "uuid=a&uuid[x]=1", "Uuid=a"}) {
        SCOPED_TRACE(query);
        EXPECT_FALSE(current(query).has_value());
    }
    // A link with no query at all gives no result either.
    EXPECT_FALSE(URLModalWorkflowInfoConverter::parseWorkflowInfo(fnd::URL::parse("app://open").value()));
}

TEST(WorkflowLink, NamesWithMoreThanAHundredBracketPairsAreDropped) {
    auto nested = [](int levels) {
        std::string name = "sessionValues";
        for (int i = 0; i < levels; ++i) {
            name += "[k]";
        }
        return name;
    };
    // The limit is tested on both sides: 100 pairs are kept and 101 are dropped. Had the longer
    // name been kept, the innermost k would be both leaf and container, and "deep" would be lost.
    // The name with 20000 pairs checks that extreme nesting is dropped as well.
    auto info = current("uuid=w&" + nested(100) + "=deep&" + nested(101) + "=deeper&" + nested(20000) + "=x");
    ASSERT_TRUE(info.has_value());
    const fnd::Any::Map* map = &*info->initialSessionValues;
    const fnd::Any* value = nullptr;
    int depth = 0;
    // Goes one map deeper per round. When the value under k is a text, getIf gives null and the
    // loop ends with value on the leaf, so depth equals the number of bracket pairs.
    for (; map != nullptr; map = value->getIf<fnd::Any::Map>()) {
        value = &map->at("k");
        ++depth;
    }
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(*value, fnd::Any("deep"));
}

// Repeated names follow different rules here: the first workflow_id and the first deeplink_id win,
// while another item keeps its last value. A last occurrence without a value removes the item, so
// a=1&b=2&a leaves b alone. Brackets have no meaning, and x[y] stays a literal key.
TEST(WorkflowLink, LegacyFormKeepsOtherItemsUnderTheDeeplinkId) {
    const struct {
        const char* query;
        // Empty means that the link must give no workflow info at all; the values column is then
        // not looked at.
        std::optional<std::string> workflow;
        // Empty means that the session values must be absent, as happens when the deeplink id is
        // missing or has no value.
        std::optional<std::string> values;
    } cases[] = {
        {"workflow_id=9", "9", std::nullopt},
        {"workflow_id&deeplink_id=d", std::nullopt, std::nullopt},
        {"deeplink_id=d", std::nullopt, std::nullopt},
        {"workflow_id=9&deeplink_id", "9", std::nullopt},
        {"workflow_id=7&deeplink_id=order&ref=abc&qty=2", "7", R"({"order": {"ref": "abc", "qty": "2"}})"},
        {"workflow_id=9&deeplink_id=d&a=1&a=2", "9", R"({"d": {"a": "2"}})"},
        {"workflow_id=9&deeplink_id=d&a=1&b=2&a", "9", R"({"d": {"b": "2"}})"},
        {"workflow_id=9&workflow_id=8&deeplink_id=d&deeplink_id=e&x[y]=1", "9", R"({"d": {"x[y]": "1"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto info = legacy(c.query);
        if (!c.workflow) {
            EXPECT_FALSE(info.has_value());
            continue;
        }
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->workflowId, c.workflow);
        if (c.values) {
            EXPECT_EQ(info->initialSessionValues, values(*c.values));
        } else {
            EXPECT_FALSE(info->initialSessionValues.has_value());
        }
    }
}

TEST(WorkflowLink, ConverterReadsTheFormItIsAskedFor) {
    // The link carries both forms at once, so the result shows that the flag alone decides which
    // one is read, not the order of the items.
    auto url = fnd::URL::parse("app://open?workflow_id=9&uuid=abc").value();
    EXPECT_EQ(URLModalWorkflowInfoConverter(url, false).convert()->workflowId, "abc");
    EXPECT_EQ(URLModalWorkflowInfoConverter(url, true).convert()->workflowId, "9");
    EXPECT_FALSE(URLModalWorkflowInfoConverter(fnd::URL::parse("app://open?x=1").value(), true).convert());
}

TEST(AppConfigurationContext, UpdatingReplacesOnlyTheModalWorkflowInfo) {
    WorkflowInfo initial("start", values(R"({"a": "1"})"));
    WorkflowInfo modal("old", std::nullopt);
    AppConfigurationContext file{AppConfigurationContext::File{"/defs/app.json", 4, initial, modal}};

    // This link has no uuid, so the converter yields nothing. Complementing with it clears the
    // modal workflow "old" instead of keeping it, while path, version number and initial workflow
    // stay.
    URLModalWorkflowInfoConverter nothing(fnd::URL::parse("app://open?x=1").value(), false);
    AppConfigurationContext cleared = file.complementing(nothing);
    EXPECT_EQ(cleared, (AppConfigurationContext{AppConfigurationContext::File{"/defs/app.json", 4, initial, {}}}));

    AppConfigurationContext linked = file.complementing(WorkflowInfo("new", fnd::Any::Map{}));
    EXPECT_EQ(linked.modalWorkflowInfo(), WorkflowInfo("new", fnd::Any::Map{}));
    EXPECT_EQ(std::get<AppConfigurationContext::File>(linked.source).initialWorkflowInfo, initial);

    // The same replacement has to work for the other kinds of source: a remote one gains a modal
    // workflow, and a cached one loses it when updated with nothing.
    AppConfigurationContext remote{AppConfigurationContext::Remote{"https://defs.example/app", std::nullopt, {}}};
    EXPECT_EQ(
        remote.updating(modal),
        (AppConfigurationContext{AppConfigurationContext::Remote{"https://defs.example/app", std::nullopt, modal}}));
    EXPECT_EQ(AppConfigurationContext{AppConfigurationContext::Cached{modal}}.updating(std::nullopt),
              AppConfigurationContext{AppConfigurationContext::Cached{}});
}
