/*
 * Checks a solver that meets required constraints exactly and optional ones as well as it can,
 * stronger priorities first. Every constraint compares an expression with zero, so x >= 10 is
 * written as x - 10 with greaterThanOrEqual. The id returned for an accepted constraint is used
 * later to change its constant or remove it. Small systems with results worked out by hand come
 * first, then refusals, edits and constant changes. The longest tests change one solver step by
 * step and compare it with a new solver given the same constraints.
 */
#include "ui/ConstraintSolver.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace ui::solver;

namespace {

// Larger numbers are stronger. The constraints below this value are optional and may be left
// unmet.
constexpr double required = requiredPriority;

struct SmallSystem {
    std::string name;
    // Builds the system over the variables x and y (fresh for every case) and returns what x and y must be.
    std::function<void(Solver&, Variable x, Variable y)> build;
    double x;
    double y;
};

// For constraints that have to be accepted. A refusal fails the test but does not stop it, and
// gives back id 0. Tests that expect a refusal call addConstraint themselves.
ConstraintId add(Solver& solver, const Expression& e, Relation r, double priority = required) {
    auto id = solver.addConstraint(e, r, priority);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
}

} // namespace

TEST(ConstraintSolver, SolvesSmallSystems) {
    using R = Relation;
    const std::vector<SmallSystem> cases = {
        {"required equalities",
         [](Solver& s, Variable x, Variable y) {
             add(s, x - 10, R::equal);
             add(s, y - (x + 5), R::equal);
         },
         10, 15},
        {"inequalities bound an optional wish",
         [](Solver& s, Variable x, Variable y) {
             add(s, x - 10, R::greaterThanOrEqual);
             add(s, x - 20, R::lessThanOrEqual);
             // The wish for 30 meets the required range 10 to 20, so x stops at 20, the nearest
             // allowed value.
             add(s, x - 30, R::equal, 500);
             add(s, y - 3, R::lessThanOrEqual);
             // The only bound on y is from above, so even this weak wish is met in full at -100.
             add(s, y + 100, R::equal, 10);
         },
         20, -100},
        {"the higher priority wins",
         [](Solver& s, Variable x, Variable y) {
             add(s, x - 10, R::equal, 250);
             add(s, x - 20, R::equal, 750);
             // A difference of one in priority decides as fully as a large one: y is exactly 10,
             // with no compromise between 10 and 20.
             add(s, y - 10, R::equal, 999);
             add(s, y - 20, R::equal, 998);
         },
         20, 10},
        {"no number of lower-priority errors outweighs one level up",
         [](Solver& s, Variable x, Variable y) {
             // Priorities are levels, not weights. As weights, six errors of 100 at 250 would cost
             // 150000 against 25100 for one at 251, and x would go to 100. By level, the single
             // wish at 251 wins and x is 0.
             for (int i = 0; i < 6; ++i) {
                 add(s, x - 100, R::equal, 250);
             }
             add(s, x, R::equal, 251);
             // Any y from 0 upwards meets this. The test expects the solver to settle on 0.
             add(s, y - x, R::greaterThanOrEqual, 1);
         },
         0, 0},
        {"errors at one priority add up",
         [](Solver& s, Variable x, Variable y) {
             // At x = 0 the errors are 0 + 10 + 10 = 20, at x = 10 they are 10 + 0 + 0 = 10, and
             // at x = 5 they are 15. The sum is least at 10, where two of the three wishes agree.
             add(s, x, R::equal, 500);
             add(s, x - 10, R::equal, 500);
             add(s, x - 10, R::equal, 500);
             add(s, y - 2 * x, R::equal);
         },
         10, 20},
        {"an optional inequality gives way only as far as needed",
         [](Solver& s, Variable x, Variable y) {
             // Going to 80 would break this stronger limit by 30, so x stays at 50, and the
             // required sum of 100 leaves 50 for y.
             add(s, x - 50, R::lessThanOrEqual, 300);
             add(s, x - 80, R::equal, 200);
             add(s, y + x - 100, R::equal);
         },
         50, 50},
        {"fractions and multipliers",
         [](Solver& s, Variable x, Variable y) {
             // Added while y is still free. Once y is fixed at 400, x has to follow to 0.66 * 400
             // = 264.
             add(s, x - 0.66 * Expression(y), R::equal);
             add(s, y - 400, R::equal);
         },
         264, 400},
    };
    for (const SmallSystem& c : cases) {
        Solver solver;
        Variable x = solver.createVariable();
        Variable y = solver.createVariable();
        c.build(solver, x, y);
        // There is no separate solve call, so the values must be up to date as soon as the
        // constraints are added.
        EXPECT_NEAR(solver.value(x), c.x, 1e-9) << c.name;
        EXPECT_NEAR(solver.value(y), c.y, 1e-9) << c.name;
    }
}

TEST(ConstraintSolver, RefusesAConflictingRequiredConstraintAndNamesWhatItConflictsWith) {
    Solver solver;
    Variable x = solver.createVariable();
    Variable y = solver.createVariable();
    ConstraintId a = add(solver, x - 10, Relation::equal);
    // The refusal reports the ids already in the solver that stand in the way, and it must leave
    // both the values and the constraint count untouched.
    auto refused = solver.addConstraint(x - 20, Relation::equal, required);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().constraints, std::vector<ConstraintId>{a});
    EXPECT_DOUBLE_EQ(solver.value(x), 10);
    EXPECT_EQ(solver.constraintCount(), 1u);

    // Through a chain of inequalities: both links are named, the unrelated constraint is not.
    ConstraintId b = add(solver, y - (x + 5), Relation::greaterThanOrEqual);
    // Fixes a third variable that has no link to x or y, to show that the error lists only the
    // constraints taking part in the conflict.
    ConstraintId unrelated = add(solver, Expression(solver.createVariable()) - 3, Relation::equal);
    // With x fixed at 10, b forces y to at least 15, so y <= 12 cannot hold. The ids are compared
    // in order, a before b.
    auto chained = solver.addConstraint(y - 12, Relation::lessThanOrEqual, required);
    ASSERT_FALSE(chained.has_value());
    EXPECT_EQ(chained.error().constraints, (std::vector<ConstraintId>{a, b}));
    EXPECT_EQ(std::count(chained.error().constraints.begin(), chained.error().constraints.end(), unrelated), 0);

    // The solver keeps working: once the blocker goes, the same constraint is accepted.
    solver.removeConstraint(a);
    auto accepted = solver.addConstraint(y - 12, Relation::lessThanOrEqual, required);
    ASSERT_TRUE(accepted.has_value());
    // With a gone, y <= 12 and y >= x + 5 allow x up to 7. The weak pull towards 100 takes x to
    // that limit and so pushes y to 12.
    add(solver, x - 100, Relation::equal, 10);
    EXPECT_DOUBLE_EQ(solver.value(x), 7);
    EXPECT_DOUBLE_EQ(solver.value(y), 12);
}

TEST(ConstraintSolver, EditVariablesFollowSuggestionsWithinRequiredBounds) {
    Solver solver;
    Variable width = solver.createVariable();
    Variable total = solver.createVariable();
    add(solver, width - 100, Relation::lessThanOrEqual);
    add(solver, total - (2 * Expression(width) + 10), Relation::equal);
    // Priority 999 is just below required, so the edit beats ordinary wishes but still yields to
    // the bound of 100.
    solver.addEditVariable(width, 999);
    ASSERT_TRUE(solver.hasEditVariable(width));
    // The order matters: 150 is held at 100, and the following 70 shows that the value comes free
    // of the bound again. Nothing limits width from below, so -5 is taken as it is.
    for (auto [suggested, expected] :
         std::vector<std::pair<double, double>>{{50, 50}, {150, 100}, {70, 70}, {-5, -5}}) {
        solver.suggestValue(width, suggested);
        EXPECT_DOUBLE_EQ(solver.value(width), expected) << suggested;
        EXPECT_DOUBLE_EQ(solver.value(total), 2 * expected + 10) << suggested;
    }
    solver.removeEditVariable(width);
    EXPECT_FALSE(solver.hasEditVariable(width));
    // Even a wish of priority 1 is met now. If the edit were still in force at 999, width would
    // stay at the last suggestion, -5.
    add(solver, width - 30, Relation::equal, 1);
    EXPECT_DOUBLE_EQ(solver.value(width), 30);
}

TEST(ConstraintSolver, ChangesConstantsIncrementally) {
    Solver solver;
    Variable x = solver.createVariable();
    Variable y = solver.createVariable();
    ConstraintId pin = add(solver, x - 10, Relation::equal);
    add(solver, y - (x + 5), Relation::equal);
    // The new number replaces the constant of the expression, not the value of x: -30 turns x - 10
    // = 0 into x - 30 = 0. y follows to 35 without being touched.
    ASSERT_TRUE(solver.setConstant(pin, -30));
    EXPECT_DOUBLE_EQ(solver.value(x), 30);
    EXPECT_DOUBLE_EQ(solver.value(y), 35);

    // An inequality moved past an optional wish, and back.
    Solver bounded;
    Variable z = bounded.createVariable();
    ConstraintId atLeast = add(bounded, z - 10, Relation::greaterThanOrEqual);
    add(bounded, Expression(z), Relation::equal, 500);
    EXPECT_DOUBLE_EQ(bounded.value(z), 10);
    ASSERT_TRUE(bounded.setConstant(atLeast, -40));
    EXPECT_DOUBLE_EQ(bounded.value(z), 40);
    // A constant of 5 means z + 5 >= 0, so z may go down to -5. The wish for 0 is within reach
    // again, and z returns to it.
    ASSERT_TRUE(bounded.setConstant(atLeast, 5));
    EXPECT_DOUBLE_EQ(bounded.value(z), 0);
}

TEST(ConstraintSolver, RefusedConstantChangesLeaveTheConstraintAsItWas) {
    Solver solver;
    Variable x = solver.createVariable();
    Variable y = solver.createVariable();
    add(solver, x - 20, Relation::lessThanOrEqual);
    ConstraintId atLeast = add(solver, x - 10, Relation::greaterThanOrEqual);
    add(solver, Expression(x), Relation::equal, 100);
    EXPECT_FALSE(solver.setConstant(atLeast, -30)); // x >= 30 cannot hold with x <= 20
    // The old bound x >= 10 is still in force. Without it the weak wish would pull x down to 0.
    EXPECT_DOUBLE_EQ(solver.value(x), 10);
    // A refused change must not block later ones: 15 fits below the limit of 20.
    EXPECT_TRUE(solver.setConstant(atLeast, -15));
    EXPECT_DOUBLE_EQ(solver.value(x), 15);

    // A redundant required equality: moving one of the three breaks the other two.
    ConstraintId pin = add(solver, y - 10, Relation::equal);
    Variable z = solver.createVariable();
    add(solver, z - y, Relation::equal);
    // Follows already from the two equalities before it. It must be accepted all the same, because
    // it contradicts nothing.
    add(solver, z - 10, Relation::equal);
    // Moving y to 20 would contradict z = y together with z = 10, so the change is refused and
    // both values stay at 10.
    EXPECT_FALSE(solver.setConstant(pin, -20));
    EXPECT_DOUBLE_EQ(solver.value(y), 10);
    EXPECT_DOUBLE_EQ(solver.value(z), 10);
}

TEST(ConstraintSolver, IncrementalChangesMatchASolveFromScratch) {
    // A row of boxes: each at least its width after the previous one, hugging it at a low priority, the last one
    // pulled to an edge at a lower one and held inside it; widths change one by one.
    constexpr int count = 24;
    // Fills xs and gaps from the start, so the same lambda can build the long-lived solver and
    // each new one.
    auto build = [&](Solver& solver, std::vector<Variable>& xs, std::vector<ConstraintId>& gaps,
                     const std::vector<double>& widths) {
        xs.clear();
        gaps.clear();
        for (int i = 0; i < count; ++i) {
            xs.push_back(solver.createVariable());
        }
        add(solver, Expression(xs[0]), Relation::equal);
        for (int i = 1; i < count; ++i) {
            // Two ids are stored per box, the minimum distance and then the equality. Those of box
            // i therefore lie at 2 * (i - 1) and 2 * (i - 1) + 1, which the loop below relies on.
            gaps.push_back(add(solver, xs[i] - xs[i - 1] - widths[i], Relation::greaterThanOrEqual));
            // With the first box at 0, these equalities fix every position as long as the row fits
            // into 900. That gives one solution, so the two solvers can be compared value by
            // value.
            gaps.push_back(add(solver, xs[i] - xs[i - 1] - widths[i], Relation::equal, 250 + i));
        }
        add(solver, xs.back() - 900, Relation::lessThanOrEqual);
        // Weaker than every equality above, which run from 251 to 273, so this pull does not
        // stretch the gaps.
        add(solver, xs.back() - 900, Relation::equal, 100);
    };
    std::vector<double> widths(count, 20);
    Solver incremental;
    std::vector<Variable> xs;
    std::vector<ConstraintId> gaps;
    build(incremental, xs, gaps, widths);
    for (int step = 0; step < 40; ++step) {
        // Runs over boxes 1 to 23. As 7 and 23 have no common factor, each box is changed once
        // before any is changed again: step 0 gives box 1, step 1 gives box 8.
        int i = 1 + (step * 7) % (count - 1);
        widths[i] = 5 + (step * 13) % 60;
        // The width enters the expression with a minus sign, hence the negated constant. Both
        // constraints of the gap have to move, or the wish would no longer match its minimum.
        ASSERT_TRUE(incremental.setConstant(gaps[2 * (i - 1)], -widths[i]));
        ASSERT_TRUE(incremental.setConstant(gaps[2 * (i - 1) + 1], -widths[i]));
        // Rebuilt at every step, so a failure names the step at which the values first drift
        // apart.
        Solver scratch;
        std::vector<Variable> ys;
        std::vector<ConstraintId> unused;
        build(scratch, ys, unused, widths);
        for (int k = 0; k < count; ++k) {
            ASSERT_NEAR(incremental.value(xs[k]), scratch.value(ys[k]), 1e-7) << "step " << step << " box " << k;
        }
    }
}

TEST(ConstraintSolver, RemovingAConstraintOptimisesAgain) {
    Solver solver;
    std::vector<Variable> x;
    for (int i = 0; i < 4; ++i) {
        x.push_back(solver.createVariable());
        // Keeps each variable between 0 and 1000, both as required constraints.
        add(solver, Expression(x[i]), Relation::greaterThanOrEqual);
        add(solver, x[i] - 1000, Relation::lessThanOrEqual);
    }
    // Asks for x[3] >= x[0] + 13.
    add(solver, x[0] - x[3] + 13, Relation::lessThanOrEqual, 250);
    // Asks for x[1] + x[3] <= -6, which variables of at least 0 cannot reach. The smallest error
    // is 6, with both at 0, and this stronger wish accepts the weaker one's error of 13 for it.
    auto second = add(solver, x[1] + x[3] + 6, Relation::lessThanOrEqual, 500);
    EXPECT_NEAR(solver.value(x[3]), 0, 1e-9) << "the stronger wish pulls it down";
    solver.removeConstraint(second);
    // Removing the stronger wish must start a new search for the optimum. Otherwise x[3] would
    // stay at 0, which is still allowed but leaves an error of 13.
    EXPECT_NEAR(solver.value(x[3]), 13, 1e-9);
}

namespace {

// A system kept as data, so that it can be solved again from scratch.
struct SolverWish {
    Expression expression;
    Relation relation;
    double priority;
    // Valid only in the solver that is changed step by step. The copies given to a new solver do
    // not use it.
    ConstraintId id = 0;
};
// Counts as a wish that the variable equals the value, at the given priority.
struct SolverEdit {
    Variable variable;
    double priority;
    double value;
};

// The errors the solution leaves, summed per priority: what a solver minimises, strongest priority first. Two
// optimal solutions can differ in their values where wishes tie, never in these.
std::map<double, double, std::greater<>> solverErrors(const Solver& solver, const std::vector<SolverWish>& wishes,
                                                      const std::vector<SolverEdit>& edits) {
    // Sorted with the largest priority first, which the final comparison relies on when it walks
    // the map.
    std::map<double, double, std::greater<>> result;
    for (const SolverWish& w : wishes) {
        double e = w.expression.constant;
        for (const Term& t : w.expression.terms) {
            e += t.coefficient * solver.value(t.variable);
        }
        // An equality is off by the distance from zero in either direction, an inequality only on
        // its forbidden side: for x - 1000 <= 0, x = 1010 gives 10 and x = 990 gives 0.
        double error = w.relation == Relation::equal             ? std::abs(e)
                       : w.relation == Relation::lessThanOrEqual ? std::max(0.0, e)
                                                                 : std::max(0.0, -e);
        // Anything above required is counted as required, so all hard constraints share one entry.
        result[std::min(w.priority, required)] += error;
    }
    for (const SolverEdit& edit : edits) {
        result[edit.priority] += std::abs(solver.value(edit.variable) - edit.value);
    }
    return result;
}

// The same wishes and edits over other variables (the i-th of `from` becomes the i-th of `to`).
void remapSolverWishes(std::vector<SolverWish>& wishes, std::vector<SolverEdit>& edits,
                       const std::vector<Variable>& from, const std::vector<Variable>& to) {
    // Every variable looked up must be in `from`, as the position found is used as an index
    // without a check.
    auto map = [&](Variable v) { return to[std::size_t(std::find(from.begin(), from.end(), v) - from.begin())]; };
    for (SolverWish& w : wishes) {
        for (Term& t : w.expression.terms) {
            t.variable = map(t.variable);
        }
    }
    for (SolverEdit& e : edits) {
        e.variable = map(e.variable);
    }
}

} // namespace

TEST(ConstraintSolver, RandomChangesKeepTheSolutionOptimal) {
    // Fewer systems where the sanitizers slow every step down.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int seeds = 100;
#else
    constexpr int seeds = 1000;
#endif
    const double priorities[] = {required, 750, 500, 250, 50};
    for (int seed = 0; seed < seeds; ++seed) {
        // Each system depends on its seed alone, so the seed in a failure message is enough to run
        // the same changes again.
        std::mt19937 random(static_cast<unsigned>(seed));
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        Solver solver;
        std::size_t count = 3 + std::size_t(pick(4));
        std::vector<Variable> x;
        std::vector<SolverWish> wishes;
        std::vector<SolverEdit> edits;
        // The first 2 * count wishes are these required bounds of 0 and 1000. They are never
        // removed or changed, and the index arithmetic below skips them.
        for (std::size_t i = 0; i < count; ++i) {
            x.push_back(solver.createVariable());
            for (auto [e, r] : {std::pair{Expression(x[i]), Relation::greaterThanOrEqual},
                                std::pair{x[i] - 1000, Relation::lessThanOrEqual}}) {
                wishes.push_back({e, r, required, add(solver, e, r)});
            }
        }
        // Records each change that took effect, to be printed when a check fails.
        std::string story;
        for (int step = 0; step < 24; ++step) {
            int action = pick(10);
            // Four of ten draws add a constraint, and two each remove one, change a constant or
            // edit a variable. While only the bounds are left, an addition is forced, so the draws
            // over wishes.size() - 2 * count further down never divide by zero.
            if (action < 4 || wishes.size() <= 2 * count) {
                SolverWish w{Expression(double(pick(101) - 50)), Relation(pick(3)), priorities[pick(5)]};
                for (int t = 0, terms = 1 + pick(2); t < terms; ++t) {
                    // Both terms can pick the same variable. They then add up to 2x or cancel out,
                    // and the solver has to cope with an expression that is only a constant.
                    w.expression += Expression(x[std::size_t(pick(int(count)))], pick(2) ? 1.0 : -1.0);
                }
                // A refusal is a valid outcome for a required constraint. It is then not recorded,
                // so the list holds exactly what the solver holds.
                if (auto id = solver.addConstraint(w.expression, w.relation, w.priority)) {
                    w.id = *id;
                    wishes.push_back(w);
                    story += fmt::format("add #{} at {}; ", w.id, w.priority);
                }
            } else if (action < 6) {
                std::size_t i = 2 * count + std::size_t(pick(int(wishes.size() - 2 * count)));
                story += fmt::format("remove #{}; ", wishes[i].id);
                solver.removeConstraint(wishes[i].id);
                wishes.erase(wishes.begin() + std::ptrdiff_t(i));
            } else if (action < 8) {
                std::size_t i = 2 * count + std::size_t(pick(int(wishes.size() - 2 * count)));
                double constant = double(pick(101) - 50);
                // The stored constant changes only if the solver accepted the new one, since a
                // refused change leaves the old one in force.
                if (solver.setConstant(wishes[i].id, constant)) {
                    wishes[i].expression.constant = constant;
                    story += fmt::format("#{} constant {}; ", wishes[i].id, constant);
                }
            } else {
                Variable v = x[std::size_t(pick(int(count)))];
                // From -100 to 1099, so some suggestions lie outside the required range and can
                // only be met in part.
                double value = double(pick(1200) - 100);
                auto it =
                    std::find_if(edits.begin(), edits.end(), [&](const SolverEdit& e) { return e.variable == v; });
                if (it == edits.end()) {
                    // Index 0 is skipped because it is the required priority. The edit is added to
                    // the solver only once per variable, and later rounds just suggest another
                    // value.
                    edits.push_back({v, priorities[1 + pick(4)], value});
                    solver.addEditVariable(v, edits.back().priority);
                } else {
                    it->value = value;
                }
                solver.suggestValue(v, value);
                story += fmt::format("edit x{} to {}; ", v.id, value);
            }
            Solver fresh;
            std::vector<Variable> y;
            for (std::size_t i = 0; i < count; ++i) {
                y.push_back(fresh.createVariable());
            }
            auto freshWishes = wishes;
            auto freshEdits = edits;
            remapSolverWishes(freshWishes, freshEdits, x, y);
            for (const SolverWish& w : freshWishes) {
                // All of these hold together in the long-lived solver, so a new one must accept
                // them too.
                ASSERT_TRUE(fresh.addConstraint(w.expression, w.relation, w.priority).has_value()) << story;
            }
            for (const SolverEdit& e : freshEdits) {
                fresh.addEditVariable(e.variable, e.priority);
                fresh.suggestValue(e.variable, e.value);
            }
            // The new solver's errors are the standard: the changed solver must be just as good at
            // every priority, though its values may differ.
            auto have = solverErrors(solver, wishes, edits), want = solverErrors(fresh, freshWishes, freshEdits);
            ASSERT_NEAR(have[required], 0, 1e-6) << "seed " << seed << ": " << story;
            // Strongest priority first: where one differs, the weaker ones may follow from it.
            for (auto [priority, error] : want) {
                // Both maps come from the same wishes and edits and so have the same priorities.
                // The assertion stops at the strongest one that differs.
                ASSERT_NEAR(have[priority], error, 1e-6)
                    << "seed " << seed << " step " << step << " priority " << priority << ": " << story;
            }
        }
    }
}
