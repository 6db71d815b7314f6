// The next-use table: for every request, where the same item is requested
// next. One backward pass with a hash table from item to the nearest later
// position gives the same table as ordering the positions by item and
// linking neighbours, in linear expected time.
#include <random>
#include <utility>

#include "planner.h"

namespace planner {
namespace {

constexpr std::int32_t noPosition = -1;
constexpr unsigned initialTableBits = 10;
// How many requests ahead the table entry is fetched into the cache: a large
// table is mostly out of cache, and the pass would otherwise wait on memory
// at every request.
constexpr std::int32_t prefetchDistance = 16;

struct LatestPosition {
    std::int32_t item;
    std::int32_t position; // noPosition while the entry is free
};

// Open addressing with linear probing, kept at most half full. The hash is
// multiply-shift with a multiplier drawn per run, so no request file can be
// built to make every item collide.
struct LatestPositionTable {
    std::vector<LatestPosition> entries;
    unsigned bits = 0;
    std::size_t used = 0;
    std::uint64_t multiplier = 0;

    std::size_t slotOf(std::int32_t item) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(item)) * multiplier) >>
                                        (64 - bits));
    }

    // The entry for item, or the free entry where it belongs.
    LatestPosition& find(std::int32_t item)
    {
        const std::size_t mask = entries.size() - 1;
        std::size_t slot = slotOf(item);
        while (entries[slot].position != noPosition && entries[slot].item != item)
            slot = (slot + 1) & mask;
        return entries[slot];
    }

    void prefetch(std::int32_t item) const { __builtin_prefetch(&entries[slotOf(item)]); }

    void resize(unsigned newBits)
    {
        std::vector<LatestPosition> old(std::size_t{1} << newBits, LatestPosition{0, noPosition});
        old.swap(entries);
        bits = newBits;
        for (const LatestPosition& entry : old)
            if (entry.position != noPosition)
                find(entry.item) = entry;
    }

    // Records that item is next requested at position; returns the position
    // recorded before, or `none` if the item was not seen yet.
    std::int32_t exchange(std::int32_t item, std::int32_t position, std::int32_t none)
    {
        LatestPosition& entry = find(item);
        if (entry.position != noPosition) {
            const std::int32_t previous = entry.position;
            entry.position = position;
            return previous;
        }
        entry = LatestPosition{item, position};
        if (++used * 2 > entries.size())
            resize(bits + 1);
        return none;
    }
};

std::uint64_t drawMultiplier()
{
    std::random_device source;
    const std::uint64_t high = source();
    const std::uint64_t low = source();
    return (high << 32 | low) | 1;
}

} // namespace

void buildNextUse()
{
    const auto itemsRead = static_cast<std::int32_t>(requests.size());
    LatestPositionTable latest;
    latest.multiplier = drawMultiplier();
    latest.resize(initialTableBits);
    // The requests that the file did not hold are all for item 0, starting
    // at position itemsRead: that is the next use of item 0's last read one.
    if (itemsRead < requestCount)
        latest.exchange(0, itemsRead, requestCount);
    // Going backwards, each item is replaced by its next use; the items still
    // ahead of the pass are untouched, and the table holds the ones it has
    // to match.
    for (std::int32_t position = itemsRead - 1; position >= 0; --position) {
        if (position >= prefetchDistance)
            latest.prefetch(requests[static_cast<std::size_t>(position - prefetchDistance)]);
        std::int32_t& entry = requests[static_cast<std::size_t>(position)];
        entry = latest.exchange(entry, position, requestCount);
    }
    nextUse = std::move(requests);
    requests.clear();
}

} // namespace planner
