/*
 * Feeds randomly damaged copies of a known good definition to the parser and checks that each run
 * ends in a value or in an error with a description. Each round copies the example, damages the
 * copy one to four times, parses it with or without a server id, and counts the outcome. A sample
 * of the parsed values is also encoded, decoded and encoded again. The mutations and the round's
 * own choices draw from one seeded generator, so adding or moving a draw changes everything that
 * follows it.
 */
#include "Configuration/AppData.h"
#include "ExampleDefinition.h"
#include "FakeImageLoadingService.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <string_view>
#include <vector>

using brivant::AppData;
using brivant::testing::exampleDefinition;
using fnd::Json;

namespace {

// Changes one place of a definition at a time, biased towards what the readers look at.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    // A mutation that doesn't fit the kind of the chosen node does nothing, for example an erase
    // on a string, so a round can leave the definition unchanged. The pointers in `nodes` hold
    // only until the first change to the tree, so they are collected anew on each call.
    void mutate(Json& root) {
        std::vector<Json*> nodes;
        collect(root, nodes);
        Json& node = *nodes[pick(nodes.size())];
        switch (pick(6)) {
        case 0:
            node = randomValue(nodes);
            break;
        case 1:
            if (node.is_object() && !node.empty()) {
                auto it = node.begin();
                std::advance(it, static_cast<long>(pick(node.size())));
                node.erase(it.key());
            }
            break;
        case 2:
            if (node.is_object()) {
                // Made before the insertion, which may move the children that `nodes` points at.
                Json value = randomValue(nodes);
                node[std::string(pickFrom(keys))] = std::move(value);
            }
            break;
        case 3:
            if (node.is_array() && !node.empty()) {
                node.erase(node.begin() + static_cast<long>(pick(node.size())));
            }
            break;
        case 4:
            if (node.is_array()) {
                // Repeating one of the array's own elements gives duplicates such as two servers
                // with one id. An empty array has nothing to repeat, and pick(0) must not be
                // reached.
                node.push_back(node.empty() ? randomValue(nodes) : Json(node[pick(node.size())]));
            }
            break;
        // The source may lie inside the node being replaced, so it is copied to a temporary before
        // the assignment destroys the old contents.
        default:
            // A subtree from elsewhere in the document: the wrong thing in a plausible shape.
            node = Json(*nodes[pick(nodes.size())]);
            break;
        }
    }

    // The bounds of the distribution are inclusive, hence count - 1. The count must be at least 1,
    // because 0 would wrap round to the largest size_t.
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

private:
    // Parents come before their children and the root is always first, so the list is never empty.
    static void collect(Json& node, std::vector<Json*>& nodes) {
        nodes.push_back(&node);
        if (node.is_structured()) {
            for (auto& child : node) {
                collect(child, nodes);
            }
        }
    }

    template <std::size_t N> std::string_view pickFrom(const std::array<std::string_view, N>& values) {
        return values[pick(N)];
    }

    Json randomValue(const std::vector<Json*>& nodes) {
        switch (pick(10)) {
        case 0:
            return nullptr;
        case 1:
            return pick(2) == 0;
        case 2:
            return std::array<std::int64_t, 5>{0, 1, -1, 9223372036854775807LL, 12}[pick(5)];
        case 3:
            // 1e19 lies above the int64 maximum of about 9.22e18, and 12.0 is a whole number
            // stored as floating point.
            return std::array<double, 4>{2.5, 1e19, -0.0, 12.0}[pick(4)];
        case 4:
        case 5:
            return std::string(pickFrom(texts));
        case 6:
            return Json::array();
        case 7:
            return Json::object();
        case 8:
            return Json::array({Json::object()});
        default:
            return Json(*nodes[pick(nodes.size())]);
        }
    }

    static constexpr std::array<std::string_view, 16> texts = {"",      "list",   "tab_bar",     "primary_workflow",
                                                               "other", "#12345", "#FFFFFF",     "light",
                                                               "dark",  "en",     "https://a b", "12",
                                                               "true",  "POST",   "display",     "\xC3\xA9"};
    static constexpr std::array<std::string_view, 20> keys = {"id",
                                                              "name",
                                                              "servers",
                                                              "workflows",
                                                              "navigationStyle",
                                                              "steps",
                                                              "identifier",
                                                              "uuid",
                                                              "type",
                                                              "navigationWorkflow1Id",
                                                              "locales",
                                                              "translations",
                                                              "theme",
                                                              "variants",
                                                              "backgroundLocationService",
                                                              "properties",
                                                              "navigationRules",
                                                              "rules",
                                                              "networkService",
                                                              "language_id"};

    std::mt19937 random_;
};

} // namespace

TEST(AppDataFuzz, RandomMutationsOfTheExampleEndInAValueOrAParseError) {
    const Json example = exampleDefinition();
    ASSERT_TRUE(example.is_object());
    brivant::testing::FakeImageLoadingService images;
    // The undamaged example must parse first, or the errors counted below would say nothing about
    // the mutations.
    ASSERT_TRUE(AppData::parse(example, 1, images, nullptr).has_value());

    // A time budget, not a count: a slower machine runs fewer rounds instead of a longer test.
    constexpr auto budget = std::chrono::seconds(8);
    constexpr int minimumRounds = 1'000;
    const auto start = std::chrono::steady_clock::now();
    Mutator mutator(20240607);
    int values = 0;
    int errors = 0;
    int rounds = 0;
    // The loop ends only when both the minimum number of rounds and the time budget are used up.
    for (; rounds < minimumRounds || std::chrono::steady_clock::now() - start < budget; ++rounds) {
        Json definition = example;
        for (std::size_t count = mutator.pick(4) + 1; count > 0; --count) {
            mutator.mutate(definition);
        }
        // One fake serves every round, so its lists are emptied to stop them growing over the
        // whole run.
        images.requests.clear();
        images.sessions.clear();
        std::optional<std::int64_t> serverId;
        if (mutator.pick(2) == 0) {
            serverId = 1;
        }
        auto app = AppData::parse(definition, serverId, images, nullptr);
        if (!app) {
            ++errors;
            EXPECT_FALSE(app.error().description().empty());
            continue;
        }
        // Whatever was read can be stored and restored (checked on a sample: the coders are slow under the
        // sanitizers).
        if (++values % 10 != 0) {
            // Values 1 to 9 stop here and the 10th goes on. The counter has already gone up, so
            // skipped values still count in the totals below.
            continue;
        }
        auto archive = fnd::JSONEncoder().encodeToJson(*app);
        ASSERT_TRUE(archive.has_value()) << definition.dump();
        auto restored = fnd::JSONDecoder().decodeFromJson<AppData>(*archive);
        ASSERT_TRUE(restored.has_value()) << archive->dump();
        // The two archives are compared rather than the two values, so a field that is lost or
        // altered between decoding and encoding shows up as a difference.
        EXPECT_EQ(fnd::JSONEncoder().encodeToJson(*restored).value(), *archive);
    }
    // Both outcomes were reached often enough for the run to mean something.
    EXPECT_GT(values, rounds / 10);
    // Each round adds to exactly one counter. After 1000 rounds both must therefore be at least
    // 101.
    EXPECT_GT(errors, rounds / 10);
}
