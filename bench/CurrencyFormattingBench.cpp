/*
 * Times turning 100,000 amounts into currency text and back, for two locales. Both benchmarks take
 * the same numbers from amounts() and build their formatter before the loop, so its set-up is not
 * timed.
 */
#include "foundation/NumberFormatter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t amountCount = 100'000;

// Amounts of cents from -500.00 to about 1.4 million, so that signs, grouping and fraction digits all vary.
std::vector<double> amounts() {
    std::vector<double> values;
    values.reserve(amountCount);
    for (std::size_t i = 0; i < amountCount; ++i) {
        // The cast to a signed type comes before the subtraction, which would otherwise wrap for
        // small i. For i = 0 the result is -500.00, for i = 300 it is (90,000 - 50,000) / 100 =
        // 400.00.
        values.push_back(static_cast<double>(static_cast<long>(i * i % 140'000'000) - 50'000) / 100.0);
    }
    return values;
}

fnd::NumberFormatter currencyFormatter(const char* locale, const char* code) {
    fnd::NumberFormatter formatter(fnd::NumberFormatter::Style::currency, fnd::Locale(locale));
    formatter.setCurrencyCode(code);
    return formatter;
}

void formatAmounts(benchmark::State& state, const char* locale, const char* code) {
    const auto formatter = currencyFormatter(locale, code);
    const auto values = amounts();
    for (auto _ : state) {
        for (double value : values) {
            auto text = formatter.string(value);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

void parseAmounts(benchmark::State& state, const char* locale, const char* code) {
    const auto formatter = currencyFormatter(locale, code);
    std::vector<std::string> texts;
    for (double value : amounts()) {
        // The same formatter writes the texts it later parses, so they have the form it expects.
        texts.push_back(formatter.string(value));
    }
    for (auto _ : state) {
        for (const auto& text : texts) {
            auto value = formatter.number(text);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

} // namespace

// The second argument only names the case; the strings after it are passed on as locale and code.
BENCHMARK_CAPTURE(formatAmounts, en_US_USD, "en_US", "USD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(formatAmounts, de_DE_EUR, "de_DE", "EUR")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseAmounts, en_US_USD, "en_US", "USD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parseAmounts, de_DE_EUR, "de_DE", "EUR")->Unit(benchmark::kMillisecond);
