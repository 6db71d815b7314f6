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

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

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

// One request's link, from its item's previous request: 0 for the item's
// first request and for a repeat of the request just before (counted in
// `repeats`), else that request's position plus one. Positions are below
// 2^31 - 1, so links are too.
std::int32_t linkOne(PreviousRequests& previous, std::int32_t item, std::uint32_t position, std::int64_t& repeats)
{
    const std::uint32_t previousPlusOne = previous.exchange(item, position);
    const bool repeat = previousPlusOne == position && position != 0;
    repeats += repeat ? 1 : 0;
    return repeat ? 0 : static_cast<std::int32_t>(previousPlusOne);
}

} // namespace

void startLinkingRequests(std::uint64_t itemsExpected)
{
    linking = std::make_unique<LinkState>();
    linking->previous.othersExpected = itemsExpected;
}

// Such an item takes five digits and a separator at least.
std::uint64_t wideItemsAtMost(std::uint64_t itemBytes, std::uint64_t count) { return std::min(itemBytes / 6, count); }

void buildNextUse(std::int32_t* items, std::size_t count)
{
    LinkState& state = *linking;
    assert(std::uint64_t{state.links.linked} + count <= static_cast<std::uint64_t>(requestCount));
    std::int64_t repeats = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (index + prefetchDistance < count)
            state.previous.prefetch(items[index + prefetchDistance]);
        const auto position = static_cast<std::uint32_t>(state.links.linked + index);
        items[index] = linkOne(state.previous, items[index], position, repeats);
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

struct SharedLinks {
    struct Owner {
        PreviousRequests previous;
        std::int64_t repeats = 0;
    };
    std::vector<std::unique_ptr<Owner>> owners; // each made by prepareOwnedLinks
    std::uint64_t itemsExpectedEach = 0;
    std::uint32_t multiplier = 0;
};

SharedLinks* startSharedLinks(unsigned owners, std::uint64_t itemsExpected)
{
    auto links = std::make_unique<SharedLinks>();
    links->owners.resize(owners);
    links->itemsExpectedEach = itemsExpected / owners;
    links->multiplier = static_cast<std::uint32_t>(drawMultiplier()) | 1;
    return links.release();
}

void prepareOwnedLinks(SharedLinks& links, unsigned owner)
{
    auto share = std::make_unique<SharedLinks::Owner>();
    share->previous.othersExpected = links.itemsExpectedEach;
    links.owners[owner] = std::move(share);
}

void finishSharedLinks(SharedLinks* links) { delete links; }

OwnerHash ownerHashOf(const SharedLinks& links)
{
    return {links.multiplier, static_cast<std::uint32_t>(links.owners.size())};
}

void linkOwnedRequests(SharedLinks& links, unsigned owner, const std::int32_t* items, std::int32_t* places,
                       std::size_t count, std::uint32_t base)
{
    SharedLinks::Owner& share = *links.owners[owner];
    std::int64_t repeats = 0;
    for (std::size_t at = 0; at < count; ++at) {
        if (at + prefetchDistance < count)
            share.previous.prefetch(items[places[at + prefetchDistance]]);
        const auto index = static_cast<std::uint32_t>(places[at]);
        places[at] = linkOne(share.previous, items[index], base + index, repeats);
    }
    share.repeats += repeats;
}

NextUseLinks finishOwnedLinks(SharedLinks& links, std::uint32_t linked)
{
    NextUseLinks made;
    made.linked = linked;
    for (const auto& share : links.owners)
        made.repeats += share->repeats;
    return made;
}

std::int32_t linkOwnedItemZero(SharedLinks& links, std::uint32_t position)
{
    SharedLinks::Owner& share = *links.owners[ownerOf(ownerHashOf(links), 0)];
    return linkOne(share.previous, 0, position, share.repeats);
}

} // namespace planner
