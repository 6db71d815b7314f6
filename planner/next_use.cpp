// The link of each request to the one before it of its item:
//
//   for each position t, whose item is x:
//     p = previous[x]; previous[x] = t
//     no p:       fit 0 (the item's first request)
//     p = t - 1:  fit 0, and a repeat
//     otherwise:  fit p + 1
//
// The plain reference is the sort by item and position and the linking of
// neighbours in tests/planner_reference.h, to which tests/planner_test.cpp
// holds these links.
#include "next_use.h"

#include <cassert>
#include <memory>

#include "planner.h"
#include "previous_requests.h"

namespace planner {
namespace {

// How many requests ahead an item's entry of the hash table is fetched
// into the cache: a table of many items is mostly out of cache, and a
// lookup takes only a few nanoseconds, so it takes dozens of them to cover
// the time memory takes to answer.
constexpr std::size_t prefetchDistance = 32;

struct LinkState {
    PreviousRequests previous;
    NextUseLinks links;
};

std::unique_ptr<LinkState> linking;

} // namespace

void startLinkingRequests() { linking = std::make_unique<LinkState>(); }

void buildNextUse(std::int32_t* items, std::size_t count)
{
    LinkState& state = *linking;
    assert(std::uint64_t{state.links.linked} + count <= static_cast<std::uint64_t>(requestCount));
    std::int64_t repeats = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (index + prefetchDistance < count)
            state.previous.prefetch(items[index + prefetchDistance]);
        const auto position = static_cast<std::uint32_t>(state.links.linked + index);
        const std::uint32_t previousPlusOne = state.previous.exchange(items[index], position);
        const bool repeat = previousPlusOne == position && position != 0;
        repeats += repeat ? 1 : 0;
        // Positions are below 2^31 - 1, so fits are too.
        items[index] = repeat ? 0 : static_cast<std::int32_t>(previousPlusOne);
    }
    state.links.repeats += repeats;
    state.links.linked += static_cast<std::uint32_t>(count);
}

std::uint32_t requestsLinked() { return linking->links.linked; }

NextUseLinks finishLinkingRequests()
{
    const NextUseLinks links = linking->links;
    linking.reset();
    return links;
}

} // namespace planner
