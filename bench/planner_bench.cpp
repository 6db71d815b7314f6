// In-process timings of the next-use table and the miss count, and of the
// count played forwards, at the original table limits: 10,001 requests and
// 501 slots.
#include <benchmark/benchmark.h>

#include <random>

#include "planner.h"
#include "planner_reference.h"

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

// The planner's state is global and outlives an iteration, so each one starts here, inside the
// timed loop. The sizes are set after the reset, so nothing it does can undo them.
void startAtTheOriginalSizes()
{
    planner::resetTables();
    planner::requestCount = requestLimit;
    planner::capacity = slotLimit;
}

// Timing includes the reset and handing over the list; only pattern() runs outside the loop.
void plannerCount(benchmark::State& state)
{
    const std::vector<std::int32_t> items = pattern(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        startAtTheOriginalSizes();
        planner::requests.assign(items);
        planner::buildNextUse();
        planner::countMisses();
        benchmark::DoNotOptimize(planner::misses);
    }
}

// Passes the whole list in one call between start and finish, without filling planner::requests.
void forwardCount(benchmark::State& state)
{
    const std::vector<std::int32_t> items = pattern(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        startAtTheOriginalSizes();
        planner::startForwardCount();
        planner::countForward(items.data(), items.size());
        planner::finishForwardCount();
        benchmark::DoNotOptimize(planner::misses);
    }
}

void linearScanCount(benchmark::State& state)
{
    const std::vector<std::int32_t> items = pattern(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Fresh tables each iteration need no reset, but building them and copying the list are
        // timed.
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

// DenseRange includes both ends: 0, 1 and 2, the last reaching pattern()'s default case.
BENCHMARK(plannerCount)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(forwardCount)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(linearScanCount)->ArgName("pattern")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
