// In-process timings of the count on tracks (the links and the play), and
// of the original algorithms, at the original table limits: 10,001
// requests and 501 slots.
#include <benchmark/benchmark.h>

#include <random>

#include "planner_reference.h"
#include "planner_steps.h"

namespace {

// The cycle of 700 items in pattern() tests eviction only while it stays longer than slotLimit.
constexpr std::int32_t requestLimit = 10001;
constexpr std::int32_t slotLimit = 501;

// Kind 0 never repeats an item, so no request can hit; kind 1 asks for item 0 again at i = 700.
// The generator's seed is fixed, so all three benchmarks time the same lists.
std::vector<std::int32_t> pattern(int kind)
{
    std::vector<std::int32_t> items(requestLimit);
    std::mt19937 random(1);
    for (std::int32_t i = 0; i < requestLimit; ++i) {
        switch (kind) {
        case 0: items[i] = i; break;                                           // all distinct
        case 1: items[i] = i % 700; break;                                     // a cycle longer than the cache
        default: items[i] = static_cast<std::int32_t>(random() % 2000); break; // random over 2,000 items
        }
    }
    return items;
}

void countOnTracks(benchmark::State& state)
{
    const std::vector<std::int32_t> items = pattern(static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state)
        benchmark::DoNotOptimize(testing_support::countedOnTracks(requestLimit, slotLimit, items, 4096));
}

void linearScanCount(benchmark::State& state)
{
    const std::vector<std::int32_t> items = pattern(static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        reference::PlannerTables tables;
        tables.requestCount = requestLimit;
        tables.capacity = slotLimit;
        tables.requests = items;
        reference::buildNextUse(tables);
        reference::countMisses(tables);
        benchmark::DoNotOptimize(tables.misses);
    }
}

} // namespace

BENCHMARK(countOnTracks)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(linearScanCount)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
