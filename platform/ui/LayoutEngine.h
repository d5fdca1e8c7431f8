#pragma once

// Internal to the ui area: the layout engine of one view tree.

#include "ui/ConstraintSolver.h"
#include "ui/View.h"

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

// Keeps a solver in line with a view tree: one rectangle of variables (in the root's coordinates) per view and
// guide that takes part in constraint layout, the tree's active constraints, and the constraints the views imply
// (the root's size, autoresizing masks, intrinsic sizes with hugging and compression resistance, safe-area and
// margin guides, scroll content). Each update only adds, removes and changes what differs from the last one.
class LayoutEngine {
public:
    // The engine of the tree under `root`, which keeps its own frame.
    explicit LayoutEngine(View& root);
    // Sizes `root` on its own, apart from its superview, near a target size held at the fitting priorities.
    LayoutEngine(View& root, Size target, LayoutPriority horizontal, LayoutPriority vertical);
    // A fitting engine's next update sizes near this target instead.
    void setFittingTarget(Size target, LayoutPriority horizontal, LayoutPriority vertical);
    ~LayoutEngine();
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

    // A fitting engine also measures wrapped text again at the widths it solves, until they hold.
    void update();
    // Applies new constants of constraints already in the solver; false when that is not enough (a full update is
    // needed).
    bool updateConstants(const std::vector<std::weak_ptr<LayoutConstraint>>& changed);
    // Hands the solution to the tree: each view laid out by constraints its frame (which its superview's
    // layoutSubviews applies), guides their rectangles, scroll views their content sizes.
    void apply();
    Size fittingSize() const;
    std::size_t solverConstraintCount() const { return solver_.constraintCount(); }

    // Makes the next update of the root's engine start from an empty solver (benchmarks compare with it).
    static void discard(View& root);

private:
    struct Vars {
        solver::Variable left, top, width, height;
    };
    struct Record {
        Vars vars;
        bool seen = false;
        solver::Variable intrinsic[2];
        double suggested[2] = {0, 0};
    };
    struct Key {
        std::uint64_t owner = 0;
        std::uint32_t slot = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Desired {
        Key key;
        solver::Expression expression;
        solver::Relation relation = solver::Relation::equal;
        double priority = 1000;
        std::shared_ptr<LayoutConstraint> user; // the app's constraint, or none for one the engine implies
        const LayoutItem* item = nullptr;       // what an implied one is about
        double own = 0;                         // the app's constraint's constant, inside `expression`
        double constantSign = 1;                // -1 where that constant points leftward (right to left)

        std::string name() const;
    };
    struct Entry {
        solver::ConstraintId id = 0;
        std::vector<solver::Term> terms;
        double constant = 0;
        double anchorPart = 0; // the constant less the app's constraint's own
        double constantSign = 1;
        solver::Relation relation = solver::Relation::equal;
        double priority = 1000;
        bool broken = false;
        bool seen = false;
        bool user = false;
        std::uint64_t order = 0;
        std::string name;
    };

    struct Collected;

    void updateOnce();
    void collect(Collected& c);
    void systemConstraints(const Collected& c, std::vector<Desired>& out);
    void viewConstraints(View& view, std::vector<Desired>& out);
    void guideConstraints(LayoutGuide& guide, std::vector<Desired>& out);
    void userConstraints(const Collected& c, std::vector<Desired>& out);
    void intrinsicConstraints(View& view, Record& record, std::vector<Desired>& out);
    bool addEntry(Entry& entry, const Key& key, const Desired& desired, bool report);
    Record& record(const LayoutItem& item);
    solver::Expression edge(const Record& record, LayoutAttribute attribute, LayoutDirection direction) const;
    std::optional<LayoutDirection> edgeDirection(const LayoutItem& item, LayoutAttribute attribute);
    double constantSign(const LayoutItem& first, LayoutAttribute firstAttribute, const LayoutItem* second,
                        LayoutAttribute secondAttribute);
    std::optional<solver::Expression> anchorExpression(LayoutItem& item, LayoutAttribute attribute, bool insideScroll,
                                                       const Collected& c);
    void releaseRecord(Record& record);

    View& root_;
    bool fitting_ = false;
    Size target_;
    double horizontalPriority_ = 50;
    double verticalPriority_ = 50;
    solver::Solver solver_;
    std::map<std::uint64_t, Record> records_;
    std::map<Key, Entry> entries_;
    std::map<solver::ConstraintId, Key> keys_;
    std::uint64_t additions_ = 0;
    std::vector<View*> views_;
    std::vector<LayoutGuide*> guides_;
    std::vector<solver::Variable> retired_;
    std::unordered_map<const View*, LayoutDirection> directions_;
    // Fitting only: the views whose intrinsic size follows their width, and the width to measure each at (none:
    // unlimited, the first time).
    std::set<std::uint64_t> wrapping_;
    std::map<std::uint64_t, double> measureAt_;
};

} // namespace ui
