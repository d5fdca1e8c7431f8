#include "Session/TableContentProvider.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 200 stored dictionaries of 5 values each: 1 000 values.
testsupport::TableContentProvider thousandValues() {
    testsupport::TableContentProvider provider;
    for (int p = 0; p < 200; ++p) {
        fnd::Any::Map values;
        for (int k = 0; k < 5; ++k) {
            values.emplace("k" + std::to_string(k),
                           k % 2 ? fnd::Any("value " + std::to_string(p)) : fnd::Any(p * 10 + k));
        }
        provider.store("p" + std::to_string(p), std::move(values));
    }
    provider.baseURL = fnd::URL::parse("https://api.example.com/v1/");
    return provider;
}

constexpr const char* fivePlaceholders = "orders/{p17.k0}/items/{p42.k1}?user={p99.k2}&page={p150.k3}&q={p199.k4}";

// What a session does with a URL template: value placeholders, then the URL formatter. Both formatters were made
// (and their patterns compiled) before the loop.
void ResolveURLTemplate(benchmark::State& state) {
    auto provider = thousandValues();
    for (auto _ : state) {
        auto url = provider.resolveURL(fivePlaceholders);
        benchmark::DoNotOptimize(url);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ResolveURLTemplate);

// The URL formatter alone filling the same five placeholders.
void URLFormatterFillsFivePlaceholders(benchmark::State& state) {
    auto provider = thousandValues();
    brivant::URLFormatter formatter;
    for (auto _ : state) {
        auto url = formatter.parse(*provider.baseURL, fivePlaceholders, &provider);
        benchmark::DoNotOptimize(url);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(URLFormatterFillsFivePlaceholders);

} // namespace
