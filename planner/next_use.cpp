// The next-use table: for every request, where the same item is requested
// next. One backward pass with a hash table from item to the nearest later
// position gives the same table as ordering the positions by item and
// linking neighbours, in linear expected time.
#include <algorithm>
#include <random>
#include <utility>

#include "large_table.h"
#include "planner.h"

namespace planner {
namespace {

constexpr unsigned mostInitialTableBits = 16;
// How many requests ahead the table entry is fetched into the cache: a large
// table is mostly out of cache, and the pass would otherwise wait on memory
// at every request.
constexpr std::size_t prefetchDistance = 16;

// An item and the position of its latest request seen, plus one: a zero
// entry is free, so a new table needs no setting up.
struct LatestPosition {
    std::int32_t item;
    std::uint32_t positionPlusOne;
};

// Open addressing with linear probing, kept at most half full. The hash is
// multiply-shift with a multiplier drawn per run, so no request file can be
// built to make every item collide.
struct LatestPositionTable {
    ZeroedTable<LatestPosition> entries{0};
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
        const std::size_t mask = entries.count - 1;
        std::size_t slot = slotOf(item);
        while (entries[slot].positionPlusOne != 0 && entries[slot].item != item)
            slot = (slot + 1) & mask;
        return entries[slot];
    }

    void prefetch(std::int32_t item) const { __builtin_prefetch(&entries[slotOf(item)]); }

    void resize(unsigned newBits)
    {
        ZeroedTable<LatestPosition> old(std::size_t{1} << newBits);
        std::swap(old, entries);
        bits = newBits;
        for (std::size_t slot = 0; slot < old.count; ++slot)
            if (old[slot].positionPlusOne != 0)
                find(old[slot].item) = old[slot];
    }

    // Records that item is next requested at position; returns the position
    // recorded before, or `none` if the item was not seen yet.
    std::int32_t exchange(std::int32_t item, std::size_t position, std::int32_t none)
    {
        LatestPosition& entry = find(item);
        const auto recorded = static_cast<std::uint32_t>(position + 1);
        if (entry.positionPlusOne != 0)
            return static_cast<std::int32_t>(std::exchange(entry.positionPlusOne, recorded) - 1);
        entry = LatestPosition{item, recorded};
        if (++used * 2 > entries.count)
            resize(bits + 1);
        return none;
    }
};

// Room for about twice the items read, up to a size whose pages are taken
// only as they fill: most of the growing is skipped.
unsigned initialTableBits(std::size_t itemsRead)
{
    unsigned bits = 4;
    while (bits < mostInitialTableBits && (std::size_t{1} << bits) < 2 * itemsRead)
        ++bits;
    return bits;
}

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
    const std::size_t itemsRead = requests.size();
    LatestPositionTable latest;
    latest.multiplier = drawMultiplier();
    latest.resize(initialTableBits(itemsRead));
    // The requests that the file did not hold are all for item 0, starting
    // at position itemsRead: that is the next use of item 0's last read one.
    if (itemsRead < static_cast<std::size_t>(std::max(requestCount, 0)))
        latest.exchange(0, itemsRead, requestCount);
    // Going backwards, each item is replaced by its next use; the items still
    // ahead of the pass are untouched, and the table holds the ones it has
    // to match.
    for (std::size_t position = itemsRead; position-- > 0;) {
        if (position >= prefetchDistance)
            latest.prefetch(requests[position - prefetchDistance]);
        std::int32_t& entry = requests[position];
        entry = latest.exchange(entry, position, requestCount);
    }
    nextUse = std::move(requests);
    requests.clear();
}

} // namespace planner
