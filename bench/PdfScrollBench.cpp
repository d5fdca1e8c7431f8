// Scrolling a long PDF as a reader does: small offsets, one frame each. A frame should take no longer than one frame
// of a 120 Hz display (8.3 ms), and the worker should draw about the pages shown, not a page per frame.

#include "pdf/Document.h"
#include "pdf/DocumentState.h"
#include "pdf/View.h"
#include "platform/pdf/PdfFixtures.h"
#include "ui/ViewRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

namespace {

void BM_PdfScrollThroughATextDocument(benchmark::State& state) {
    static const auto data = std::make_shared<const fnd::Data>(pdffixtures::numberedTermsPages(200));
    constexpr int offsets = 300;
    constexpr double step = 9;
    std::vector<double> frames;
    unsigned renders = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = pdf::Document::create(data);
        auto view = pdf::View::create(ui::Rect(0, 0, 390, 700));
        view->setAutoScales(true);
        view->setDocument(document);
        view->layoutIfNeeded();
        auto before = document->state()->renderCount.load();
        std::set<int> pages;
        state.ResumeTiming();
        for (int i = 0; i < offsets; ++i) {
            view->scrollView()->setContentOffset({0, i * step});
            auto started = std::chrono::steady_clock::now();
            auto image = ui::renderToImage(*view, 2);
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            benchmark::DoNotOptimize(image);
            for (double y : {0.0, 350.0, 699.0}) {
                pages.insert(view->page(ui::Point{195, y}, true)->index());
            }
        }
        renders = document->state()->renderCount.load() - before;
        shown = pages.size();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["frame_median_ms"] = frames[frames.size() / 2];
    state.counters["frame_worst_ms"] = frames.back();
    state.counters["frame_budget_ms"] = 8.3;
    state.counters["worker_renders"] = renders;
    state.counters["pages_shown"] = double(shown);
}
BENCHMARK(BM_PdfScrollThroughATextDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
