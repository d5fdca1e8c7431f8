/*
 * Reads a link's query into a workflow request, in one of two forms picked by the converter's
 * constructor. For the current form, process() splits item names into key paths, then dictionary()
 * and value() call each other, grouping the pairs by one key per level until the paths are used
 * up. The levels share the pairs through pointers, so the pairs must outlive the recursion. The
 * legacy form does not nest names and scans the flat items directly.
 */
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

    fnd::Any::Map process() const;

private:
    struct KeyPathValuePair {
        // Holds the root name and then one key per bracket pair, so it has at least one element;
        // an empty key stands for [].
        std::vector<std::string> keyPath;
        std::string value;
    };
    // A pair seen below its first `depth` keys, which the levels above have used.
    struct Stripped {
        const KeyPathValuePair* pair;
        std::size_t depth;

        bool atLeaf() const { return depth == pair->keyPath.size(); }
        // Valid only while atLeaf() is false, as it indexes keyPath at depth; value() therefore
        // rules leaves out before it asks for keys.
        const std::string& nextKey() const { return pair->keyPath[depth]; }
    };
    // The map rule: one entry per next key, in the order the keys first appear.
    static fnd::Any::Map dictionary(const std::vector<Stripped>& pairs);
    // The value rule for the pairs of one entry.
    static fnd::Any value(const std::vector<Stripped>& pairs);

    std::vector<fnd::URLQueryItem> queryItems_;
};

const fnd::RegularExpression& keyPattern() {
    // Accepts only ASCII letters and digits in keys, so a name such as session_values does not
    // match and its item is dropped.
    static const fnd::RegularExpression pattern =
        fnd::RegularExpression::create(R"(^([a-zA-Z0-9]+?)((?:\[[a-zA-Z0-9]*?\])*)$)").value();
    return pattern;
}

const fnd::RegularExpression& bracketPattern() {
    static const fnd::RegularExpression pattern = fnd::RegularExpression::create(R"(\[(.*?)\])").value();
    return pattern;
}

fnd::Any::Map RubyOnRailsURLQueryItemsProcessor::process() const {
    std::vector<KeyPathValuePair> pairs;
    for (const fnd::URLQueryItem& item : queryItems_) {
        auto match = keyPattern().firstMatch(item.name);
        if (!match) {
            continue;
        }
        KeyPathValuePair pair{{fnd::substring(item.name, match->range(1)).value_or(std::string())},
                              item.value.value_or(std::string())};
        // The search is limited to group 2, yet its ranges are positions in the whole name, so
        // keys are cut from item.name: a[b][] becomes the path a, b and an empty key.
        auto brackets = bracketPattern().matches(item.name, match->range(2));
        if (brackets.size() > maximumNesting) {
            continue;
        }
        for (const fnd::TextCheckingResult& bracket : brackets) {
            pair.keyPath.push_back(fnd::substring(item.name, bracket.range(1)).value_or(std::string()));
        }
        pairs.push_back(std::move(pair));
    }

    // The pointers are taken only after pairs has stopped growing, since a reallocation would
    // leave them dangling.
    std::vector<Stripped> top;
    top.reserve(pairs.size());
    for (const KeyPathValuePair& pair : pairs) {
        top.push_back({&pair, 0});
    }
    return dictionary(top);
}

fnd::Any::Map RubyOnRailsURLQueryItemsProcessor::dictionary(const std::vector<Stripped>& pairs) {
    std::vector<std::pair<std::string, std::vector<Stripped>>> groups;
    std::unordered_map<std::string, std::size_t> groupOfKey;
    for (const Stripped& stripped : pairs) {
        // The current size is the index that a new group is about to get; a key seen before keeps
        // its old index.
        auto [found, added] = groupOfKey.try_emplace(stripped.nextKey(), groups.size());
        if (added) {
            groups.emplace_back(stripped.nextKey(), std::vector<Stripped>{});
        }
        groups[found->second].second.push_back({stripped.pair, stripped.depth + 1});
    }
    fnd::Any::Map result;
    for (const auto& [key, group] : groups) {
        result.emplace(key, value(group));
    }
    return result;
}

fnd::Any RubyOnRailsURLQueryItemsProcessor::value(const std::vector<Stripped>& pairs) {
    auto leaves = static_cast<std::size_t>(std::ranges::count_if(pairs, &Stripped::atLeaf));
    // This has to come before the leaf test: with no pairs, zero leaves would equal zero pairs and
    // back() would be called on an empty vector.
    if (pairs.empty()) {
        return fnd::Any::Map{};
    }
    if (leaves == pairs.size()) {
        // One full key given more than once: the last value wins.
        return pairs.back().pair->value;
    }
    if (leaves != 0) {
        // A key used both as a leaf and as a container keeps nothing.
        return fnd::Any::Map{};
    }
    // Every pair has a next key from here on. a[x]=1&a[y]=2 has no empty key and gives a map;
    // a[]=1&a[]=2 has two out of two and gives the list 1, 2; a[]=1&a[x]=2 mixes both kinds and
    // gives an empty map.
    auto emptyKeys = static_cast<std::size_t>(
        std::ranges::count_if(pairs, [](const Stripped& stripped) { return stripped.nextKey().empty(); }));
    if (emptyKeys == 0) {
        return dictionary(pairs);
    }
    if (emptyKeys == pairs.size()) {
        fnd::Any::List list;
        for (const Stripped& stripped : pairs) {
            list.emplace_back(stripped.pair->value);
        }
        return list;
    }
    return fnd::Any::Map{};
}

std::optional<std::vector<fnd::URLQueryItem>> queryItemsOf(const fnd::URL& url) {
    return fnd::URLComponents::fromURL(url, false).queryItems();
}

// The pointer leads into items and holds only while that vector lives unchanged; among duplicate
// names the first is found.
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
    fnd::Any::Map values = RubyOnRailsURLQueryItemsProcessor(std::move(*items)).process();
    auto uuid = values.find("uuid");
    // A link with uuid[a]=1 makes uuid a map instead of a text, so it yields no request.
    const std::string* workflowId = uuid == values.end() ? nullptr : uuid->second.getIf<std::string>();
    if (workflowId == nullptr) {
        return std::nullopt;
    }
    auto sessionValues = values.find("sessionValues");
    const fnd::Any::Map* map = sessionValues == values.end() ? nullptr : sessionValues->second.getIf<fnd::Any::Map>();
    return WorkflowInfo(*workflowId, map ? *map : fnd::Any::Map{});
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
    // The session values stay absent here, unlike the empty map of the current form, and the other
    // query items are dropped.
    if (deeplinkId == nullptr || !deeplinkId->value) {
        return WorkflowInfo(workflowId->value, std::nullopt);
    }
    fnd::Any::Map values;
    for (const fnd::URLQueryItem& item : *items) {
        if (item.name == "workflow_id" || item.name == "deeplink_id") {
            continue;
        }
        // Items apply in query order: x=1&x=2 leaves 2, while x=1&x leaves no x at all.
        if (item.value) {
            values.insert_or_assign(item.name, *item.value);
        } else {
            values.erase(item.name);
        }
    }
    // For example, workflow_id=7&deeplink_id=d&x=1 stores x=1 in a map under d; without further
    // items d holds an empty map.
    fnd::Any::Map sessionValues{{*deeplinkId->value, std::move(values)}};
    return WorkflowInfo(workflowId->value, std::move(sessionValues));
}

} // namespace brivant
