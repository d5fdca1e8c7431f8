#include "Configuration/WorkflowInfo.h"

#include "foundation/RegularExpression.h"
#include "foundation/URLComponents.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brivant {

namespace {

// Turns query items whose names nest as a[b][c] into nested objects; a[] collects values into a list.
class RubyOnRailsURLQueryItemsProcessor {
public:
    // Names with more bracket pairs are dropped like malformed ones: a link must not build values so deep that copying
    // or comparing them (recursive in the JSON library) could exhaust the stack.
    static constexpr std::size_t maximumNesting = 100;

    explicit RubyOnRailsURLQueryItemsProcessor(std::vector<fnd::URLQueryItem> queryItems)
        : queryItems_(std::move(queryItems)) {}

    fnd::Json process() const;

private:
    struct KeyPathValuePair {
        std::vector<std::string> keyPath;
        std::string value;
    };
    // A pair seen below its first `depth` keys, which the levels above have used.
    struct Stripped {
        const KeyPathValuePair* pair;
        std::size_t depth;

        bool atLeaf() const { return depth == pair->keyPath.size(); }
        const std::string& nextKey() const { return pair->keyPath[depth]; }
    };
    // The map rule: one entry per next key, in the order the keys first appear.
    static fnd::Json dictionary(const std::vector<Stripped>& pairs);
    // The value rule for the pairs of one entry.
    static fnd::Json value(const std::vector<Stripped>& pairs);

    std::vector<fnd::URLQueryItem> queryItems_;
};

// The entries of a JSON object, for appending keys known to be new without the object's linear key search.
fnd::Json::object_t::Container& appendableEntries(fnd::Json& object) {
    return object.get_ref<fnd::Json::object_t&>();
}

const fnd::RegularExpression& keyPattern() {
    static const fnd::RegularExpression pattern =
        fnd::RegularExpression::create(R"(^([a-zA-Z0-9]+?)((?:\[[a-zA-Z0-9]*?\])*)$)").value();
    return pattern;
}

const fnd::RegularExpression& bracketPattern() {
    static const fnd::RegularExpression pattern = fnd::RegularExpression::create(R"(\[(.*?)\])").value();
    return pattern;
}

fnd::Json RubyOnRailsURLQueryItemsProcessor::process() const {
    std::vector<KeyPathValuePair> pairs;
    for (const fnd::URLQueryItem& item : queryItems_) {
        auto match = keyPattern().firstMatch(item.name);
        if (!match) {
            continue;
        }
        KeyPathValuePair pair{{fnd::substring(item.name, match->range(1)).value_or(std::string())},
                              item.value.value_or(std::string())};
        auto brackets = bracketPattern().matches(item.name, match->range(2));
        if (brackets.size() > maximumNesting) {
            continue;
        }
        for (const fnd::TextCheckingResult& bracket : brackets) {
            pair.keyPath.push_back(fnd::substring(item.name, bracket.range(1)).value_or(std::string()));
        }
        pairs.push_back(std::move(pair));
    }

    std::vector<Stripped> top;
    top.reserve(pairs.size());
    for (const KeyPathValuePair& pair : pairs) {
        top.push_back({&pair, 0});
    }
    return dictionary(top);
}

fnd::Json RubyOnRailsURLQueryItemsProcessor::dictionary(const std::vector<Stripped>& pairs) {
    std::vector<std::pair<std::string, std::vector<Stripped>>> groups;
    std::unordered_map<std::string, std::size_t> groupOfKey;
    for (const Stripped& stripped : pairs) {
        auto [found, added] = groupOfKey.try_emplace(stripped.nextKey(), groups.size());
        if (added) {
            groups.emplace_back(stripped.nextKey(), std::vector<Stripped>{});
        }
        groups[found->second].second.push_back({stripped.pair, stripped.depth + 1});
    }
    fnd::Json result = fnd::Json::object();
    auto& entries = appendableEntries(result);
    entries.reserve(groups.size());
    for (const auto& [key, group] : groups) {
        entries.emplace_back(key, value(group));
    }
    return result;
}

fnd::Json RubyOnRailsURLQueryItemsProcessor::value(const std::vector<Stripped>& pairs) {
    auto leaves = static_cast<std::size_t>(std::ranges::count_if(pairs, &Stripped::atLeaf));
    if (pairs.empty()) {
        return fnd::Json::object();
    }
    if (leaves == pairs.size()) {
        // One full key given more than once: the last value wins.
        return pairs.back().pair->value;
    }
    if (leaves != 0) {
        // A key used both as a leaf and as a container keeps nothing.
        return fnd::Json::object();
    }
    auto emptyKeys = static_cast<std::size_t>(
        std::ranges::count_if(pairs, [](const Stripped& stripped) { return stripped.nextKey().empty(); }));
    if (emptyKeys == 0) {
        return dictionary(pairs);
    }
    if (emptyKeys == pairs.size()) {
        fnd::Json list = fnd::Json::array();
        for (const Stripped& stripped : pairs) {
            list.push_back(stripped.pair->value);
        }
        return list;
    }
    return fnd::Json::object();
}

std::optional<std::vector<fnd::URLQueryItem>> queryItemsOf(const fnd::URL& url) {
    return fnd::URLComponents::fromURL(url, false).queryItems();
}

const fnd::URLQueryItem* firstItemNamed(const std::vector<fnd::URLQueryItem>& items, std::string_view name) {
    auto found = std::ranges::find(items, name, &fnd::URLQueryItem::name);
    return found == items.end() ? nullptr : &*found;
}

} // namespace

URLModalWorkflowInfoConverter::URLModalWorkflowInfoConverter(const fnd::URL& url, bool useLegacyImplementation)
    : workflowInfo(useLegacyImplementation ? parseLegacyWorkflowInfo(url) : parseWorkflowInfo(url)) {}

std::optional<WorkflowInfo> URLModalWorkflowInfoConverter::parseWorkflowInfo(const fnd::URL& url) {
    auto items = queryItemsOf(url);
    if (!items) {
        return std::nullopt;
    }
    fnd::Json values = RubyOnRailsURLQueryItemsProcessor(std::move(*items)).process();
    auto uuid = fnd::jsonString(values, "uuid");
    if (!uuid) {
        return std::nullopt;
    }
    const fnd::Json* sessionValues = fnd::jsonObject(values, "sessionValues");
    return WorkflowInfo(std::move(uuid), sessionValues ? *sessionValues : fnd::Json::object());
}

std::optional<WorkflowInfo> URLModalWorkflowInfoConverter::parseLegacyWorkflowInfo(const fnd::URL& url) {
    auto items = queryItemsOf(url);
    if (!items) {
        return std::nullopt;
    }
    const fnd::URLQueryItem* workflowId = firstItemNamed(*items, "workflow_id");
    if (workflowId == nullptr || !workflowId->value) {
        return std::nullopt;
    }
    const fnd::URLQueryItem* deeplinkId = firstItemNamed(*items, "deeplink_id");
    if (deeplinkId == nullptr || !deeplinkId->value) {
        return WorkflowInfo(workflowId->value, std::nullopt);
    }
    // Name to value in the order names first appear; a later item replaces the value, one without a value removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> named;
    std::unordered_map<std::string, std::size_t> positionOfName;
    for (const fnd::URLQueryItem& item : *items) {
        if (item.name == "workflow_id" || item.name == "deeplink_id") {
            continue;
        }
        auto [found, added] = positionOfName.try_emplace(item.name, named.size());
        if (added) {
            named.emplace_back(item.name, item.value);
        } else {
            named[found->second].second = item.value;
        }
    }
    fnd::Json values = fnd::Json::object();
    for (auto& [name, value] : named) {
        if (value) {
            appendableEntries(values).emplace_back(std::move(name), std::move(*value));
        }
    }
    fnd::Json sessionValues = fnd::Json::object();
    sessionValues[*deeplinkId->value] = std::move(values);
    return WorkflowInfo(workflowId->value, std::move(sessionValues));
}

} // namespace brivant
