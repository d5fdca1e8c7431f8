/*
 * Measures two costs of constraint layout on one screen: solving everything anew, and solving
 * again after a single constant changes. Constructing the screen builds the view tree, activates
 * the constraints in one batch and lays the root out once, so both benchmarks start from a solved
 * layout. The first then discards the engine before each layout. The second averages a fixed
 * number of such full solves, times the incremental ones in the benchmark loop, and reports the
 * ratio of the two as a counter.
 */
#include "ui/LayoutEngine.h"
#include "ui/View.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// A window of ten cards, each a container with an icon, a title, a subtitle, a badge and a divider: 60 views and
// 250 constraints, all required.
struct Screen {
    std::shared_ptr<ui::View> root = ui::View::create(ui::Rect(0, 0, 390, 844));
    // The top constraint of the first card, kept so that a benchmark can change its constant; the
    // nine cards below hang from it through their own top constraints.
    std::shared_ptr<ui::LayoutConstraint> firstTop;
    std::size_t views = 0;
    std::size_t constraints = 0;

    Screen() {
        using ui::LayoutConstraint;
        // Counts each view it makes, six per card; the root is not included. Turning the
        // translation off leaves placement to the constraints below rather than to ones derived
        // from the autoresizing mask.
        auto make = [&] {
            auto view = ui::View::create();
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            ++views;
            return view;
        };
        std::vector<std::shared_ptr<LayoutConstraint>> all;
        std::shared_ptr<ui::View> previous;
        for (int i = 0; i < 10; ++i) {
            auto card = make(), icon = make(), title = make(), subtitle = make(), badge = make(), divider = make();
            root->addSubview(card);
            for (const auto& v : {icon, title, subtitle, badge, divider}) {
                card->addSubview(v);
            }
            auto top = previous ? card->topAnchor().constraintEqualTo(previous->bottomAnchor(), 8)
                                : card->topAnchor().constraintEqualTo(root->topAnchor(), 20);
            if (!previous) {
                firstTop = top;
            }
            // Down the text column a card's height is 12 + 20 + 4 + 18 + 8 + 1 + 4 = 67. The icon
            // needs 12 + 40 + 12 = 64, so its inequality holds with 3 to spare. With gaps of 8 the
            // cards repeat every 75, which puts the last one at 20 + 9 * 75 = 695 and its bottom
            // at 762, within the root's 844.
            all.insert(all.end(), {
                                      card->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
                                      root->trailingAnchor().constraintEqualTo(card->trailingAnchor(), 16),
                                      top,
                                      icon->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 12),
                                      icon->topAnchor().constraintEqualTo(card->topAnchor(), 12),
                                      icon->widthAnchor().constraintEqualToConstant(40),
                                      icon->heightAnchor().constraintEqualToConstant(40),
                                      card->bottomAnchor().constraintGreaterThanOrEqualTo(icon->bottomAnchor(), 12),
                                      title->leadingAnchor().constraintEqualTo(icon->trailingAnchor(), 10),
                                      title->topAnchor().constraintEqualTo(card->topAnchor(), 12),
                                      badge->leadingAnchor().constraintGreaterThanOrEqualTo(title->trailingAnchor(), 8),
                                      title->heightAnchor().constraintEqualToConstant(20),
                                      subtitle->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
                                      subtitle->topAnchor().constraintEqualTo(title->bottomAnchor(), 4),
                                      subtitle->trailingAnchor().constraintEqualTo(title->trailingAnchor()),
                                      subtitle->heightAnchor().constraintEqualToConstant(18),
                                      card->trailingAnchor().constraintEqualTo(badge->trailingAnchor(), 12),
                                      badge->centerYAnchor().constraintEqualTo(title->centerYAnchor()),
                                      badge->widthAnchor().constraintEqualToConstant(30),
                                      badge->heightAnchor().constraintEqualToConstant(16),
                                      divider->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
                                      divider->trailingAnchor().constraintEqualTo(card->trailingAnchor()),
                                      divider->heightAnchor().constraintEqualToConstant(1),
                                      divider->topAnchor().constraintEqualTo(subtitle->bottomAnchor(), 8),
                                      card->bottomAnchor().constraintEqualTo(divider->bottomAnchor(), 4),
                                  });
            previous = card;
        }
        constraints = all.size();
        LayoutConstraint::activate(all);
        root->layoutIfNeeded();
    }

    void solveFromScratch() {
        // The discard comes first so that the layout cannot reuse the solved state of the pass
        // before.
        ui::LayoutEngine::discard(*root);
        root->layoutIfNeeded();
    }
};

void fullSolve(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        screen.solveFromScratch();
        benchmark::DoNotOptimize(screen.root->subviews().back()->frame());
    }
    state.counters["views"] = double(screen.views);
    state.counters["constraints"] = double(screen.constraints);
}

// Moving the first card moves the nine below it: one constant changes, every card gets a new frame.
void resolveAfterOneConstant(benchmark::State& state) {
    Screen screen;
    // The full solve, timed in the same run for the comparison.
    constexpr int samples = 50;
    // These samples run before the benchmark loop, so the time the library reports leaves them
    // out. The library may call this function several times while it settles on an iteration
    // count, and each call repeats them.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < samples; ++i) {
        screen.solveFromScratch();
    }
    double full = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / samples;

    double constant = 20;
    start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Alternating the value gives every iteration a real change, beginning with 21 because the
        // constructor used 20. The last card moves from 695 to 696 and back.
        constant = constant == 20 ? 21 : 20;
        screen.firstTop->setConstant(constant);
        screen.root->layoutIfNeeded();
        benchmark::DoNotOptimize(screen.root->subviews().back()->frame());
    }
    double each = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                  double(state.iterations());
    state.counters["fullSolveMicroseconds"] = full;
    // A full solve of 600 microseconds against 20 for one change would give 30.
    state.counters["speedup"] = full / each;
}

} // namespace

BENCHMARK(fullSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(resolveAfterOneConstant)->Unit(benchmark::kMicrosecond);
