#include "previous_requests.h"

#include "host_policy.h"

namespace planner {

std::uint64_t drawMultiplier() { return platform::drawEntropy() | 1; }

void PositionHashTable::resize(unsigned newBits)
{
    if (newBits >= 8 * sizeof(std::size_t))
        throw std::bad_alloc(); // more buckets than a size can count
    FixedTable<PositionBucket> old(std::size_t{1} << newBits);
    std::swap(old, buckets);
    bits = newBits;
    // Every item is new to the table, and the table has room: each goes to
    // the first free entry from its bucket on, with no compare and no
    // check of how full the table is.
    for (std::size_t index = 0; index < old.count; ++index) {
        const PositionBucket& from = old[index];
        for (unsigned entry = 0; entry < bucketSize && from.positionsPlusOne[entry] != 0; ++entry) {
            std::size_t into = bucketOf(from.items[entry]);
            unsigned free = 0;
            while ((free = firstFree(buckets[into])) == bucketSize)
                into = (into + 1) & (buckets.count - 1);
            buckets[into].items[free] = from.items[entry];
            buckets[into].positionsPlusOne[free] = from.positionsPlusOne[entry];
        }
    }
}

std::uint32_t PreviousRequests::exchangeOther(std::int32_t item, std::uint32_t position)
{
    if (others.bits == 0) {
        others.multiplier = drawMultiplier();
        // A first table larger than the least is only a hint of what the
        // file may hold: where its room is refused (under a limit of
        // address space, say), the table starts at the least and grows
        // with the items that really come.
        try {
            others.resize(PositionHashTable::firstBitsFor(othersExpected));
        } catch (const std::bad_alloc&) {
            others.resize(PositionHashTable::leastBits);
        }
    }
    return others.exchange(item, position + 1);
}

} // namespace planner
