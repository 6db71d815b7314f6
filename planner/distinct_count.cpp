// The distinct items, counted by marking each item's first request in the
// table of previous requests (previous_requests.h), while they fit:
//
//   for each request of item x: if x was not requested before, distinct + 1
//   once distinct > K: stop (the count is then made on tracks)
#include "distinct_count.h"

#include <memory>

#include "planner.h"
#include "previous_requests.h"

namespace planner {
namespace {

struct DistinctCount {
    PreviousRequests previous;
    std::uint32_t played = 0;
    std::int64_t distinct = 0;
};

std::unique_ptr<DistinctCount> distinctCount;

// Marks the next items' requests, in request order; returns how many of
// them are an item's first.
std::int64_t markFirstRequests(DistinctCount& state, const std::int32_t* items, std::size_t count)
{
    std::int64_t firstRequests = 0;
    for (std::size_t index = 0; index < count; ++index)
        firstRequests += state.previous.exchange(items[index], state.played + static_cast<std::uint32_t>(index)) == 0;
    state.played += static_cast<std::uint32_t>(count);
    return firstRequests;
}

} // namespace

void startCountingDistinct() { distinctCount = std::make_unique<DistinctCount>(); }

bool countDistinctWhileTheyFit(const std::int32_t* items, std::size_t count)
{
    DistinctCount& state = *distinctCount;
    state.distinct += markFirstRequests(state, items, count);
    return state.distinct <= capacity;
}

bool distinctItemsFit(const std::int32_t* items, std::size_t count)
{
    DistinctCount apart;
    return markFirstRequests(apart, items, count) <= capacity;
}

bool finishCountingDistinct()
{
    DistinctCount& state = *distinctCount;
    // The requests the file claims but does not hold are for item 0.
    const bool tailOfZeros = static_cast<std::int64_t>(state.played) < requestCount;
    if (tailOfZeros && state.previous.exchange(0, state.played) == 0)
        ++state.distinct;
    const bool fit = state.distinct <= capacity;
    if (fit)
        misses = static_cast<std::int32_t>(state.distinct);
    distinctCount.reset();
    return fit;
}

} // namespace planner
