/*
 * Times archiving and unarchiving of a small object tree whose nodes refer to each other in both
 * directions. node() makes one object and hooks it to its parent, graph() builds the whole tree
 * from it, and BenchNode::describe tells the archiver which fields there are. Both benchmarks
 * prepare their input before the loop, so only the coding is timed, along with freeing its result.
 */
#include "foundation/KeyedArchiver.h"
#include "foundation/Model.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A model object as the step classes are: texts, numbers, flags, children and a weak reference to the parent.
class BenchNode : public fnd::Subclass<BenchNode, fnd::Model> {
public:
    // Ties each field to a name through a member pointer. A new field needs a line here too, or
    // the class description does not mention it. parent is the one entry that passes a flag.
    static void describe(fnd::ClassBuilder<BenchNode>& c) {
        c.name("BenchNode")
            .property("identifier", &BenchNode::identifier)
            .property("title", &BenchNode::title)
            .property("detailText", &BenchNode::detailText)
            .property("alignment", &BenchNode::alignment)
            .property("optional", &BenchNode::optional)
            .property("showsProgress", &BenchNode::showsProgress)
            .property("weight", &BenchNode::weight)
            .property("children", &BenchNode::children)
            .property("parent", &BenchNode::parent, fnd::Prop::archived);
    }

    std::optional<std::string> identifier;
    std::optional<std::string> title;
    std::optional<std::string> detailText;
    std::int64_t alignment = 4;
    bool optional = false;
    bool showsProgress = true;
    double weight = 0.5;
    std::vector<std::shared_ptr<BenchNode>> children;
    // Weak because the parent already owns this node through children; a strong pointer would form
    // a cycle and the tree would not be freed.
    std::weak_ptr<BenchNode> parent;
};

// Links both ways when there is a parent. The parent then owns the node, so graph() may ignore the
// result for grandchildren.
std::shared_ptr<BenchNode> node(const std::string& identifier, const std::shared_ptr<BenchNode>& parent) {
    auto n = std::make_shared<BenchNode>();
    n->identifier = identifier;
    n->title = "Title of " + identifier;
    n->detailText = "Some longer detail text that a step shows under its title";
    n->parent = parent;
    if (parent) {
        parent->children.push_back(n);
    }
    return n;
}

// 50 objects: a root, 7 children, 6 grandchildren each; every child points back to its parent.
std::shared_ptr<BenchNode> graph() {
    auto root = node("root", nullptr);
    for (int i = 0; i < 7; ++i) {
        auto child = node("child" + std::to_string(i), root);
        for (int j = 0; j < 6; ++j) {
            node("grandchild" + std::to_string(i) + "." + std::to_string(j), child);
        }
    }
    return root;
}

void archiveGraph(benchmark::State& state) {
    auto root = graph();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fnd::KeyedArchiver::archivedData(root));
    }
}
BENCHMARK(archiveGraph);

void unarchiveGraph(benchmark::State& state) {
    // The tree is gone after this statement; only its bytes remain for the loop.
    auto data = fnd::KeyedArchiver::archivedData(graph());
    for (auto _ : state) {
        auto decoded = fnd::KeyedUnarchiver::unarchivedObjectOfClass<BenchNode>(data);
        // The 7 is the number of children that graph() gives the root, so the two must change
        // together.
        if (!decoded || (*decoded)->children.size() != 7) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(unarchiveGraph);

} // namespace
