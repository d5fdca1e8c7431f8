/*
 * Compares the throughput of a plain text replacement with that of masking remembered values, on
 * long texts built before timing starts. The values are registered through static calls, so they
 * are state shared by the whole process: each masking benchmark sets its value before the loop and
 * calls again under the same key after it.
 */
#include "foundation/SecretValues.h"
#include "foundation/UnicodeText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 1 MB holding one secure value 200 000 times: a log line made of little else, masked under the process-wide lock.
std::string denseText(std::string_view value) {
    std::string text;
    // A value of four characters plus the space fills this exactly, 5 * 200 000 bytes; one of nine
    // characters gives 2 000 000, and the string grows past the reserve.
    text.reserve(1'000'000);
    for (int i = 0; i < 200'000; ++i) {
        text.append(value).append(" ");
    }
    return text;
}

void ReplaceTwoHundredThousandOccurrences(benchmark::State& state) {
    const auto text = denseText("7391");
    for (auto _ : state) {
        auto replaced = fnd::replacingOccurrences(text, "7391", "***");
        benchmark::DoNotOptimize(replaced);
    }
    // Counting bytes makes the benchmarks comparable although their texts differ in length.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReplaceTwoHundredThousandOccurrences)->Unit(benchmark::kMillisecond);

void MaskTwoHundredThousandOccurrences(benchmark::State& state) {
    fnd::SecretValues::remember("bench.pin", "pin", "7391-4682");
    const auto text = denseText("7391-4682");
    for (auto _ : state) {
        auto masked = fnd::SecretValues::masked(text);
        benchmark::DoNotOptimize(masked);
    }
    fnd::SecretValues::remember("bench.pin", "pin", "");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(MaskTwoHundredThousandOccurrences)->Unit(benchmark::kMillisecond);

// A short value is masked where a template filled it: 1 MB of that URL, 30 000 times over.
void MaskShortValueInALongPath(benchmark::State& state) {
    fnd::SecretValues::remember("bench.digit", "digit", "4");
    fnd::SecretValues::rememberFilledURL("digit", "4", "https://api.example.com/doors/");
    std::string text;
    // Each copy is 32 bytes, so the loop ends after 31 250 of them, at exactly 1 000 000 bytes.
    while (text.size() < 1'000'000) {
        text.append("https://api.example.com/doors/4 ");
    }
    for (auto _ : state) {
        auto masked = fnd::SecretValues::masked(text);
        benchmark::DoNotOptimize(masked);
    }
    fnd::SecretValues::remember("bench.digit", "digit", "");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(MaskShortValueInALongPath)->Unit(benchmark::kMillisecond);

} // namespace
