// The previous request of each item: for items from 0 to 65535, which most
// request files hold (block and page numbers, small traces), a plain table
// by the item; for any other, an open-addressing hash table, made when the
// first of them comes. The link step (next_use.cpp) and the count of
// distinct items (distinct_count.cpp) look items up in it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "bucket_probe.h"
#include "large_tables.h"

namespace planner {

// An odd 64-bit multiplier for multiply-shift hashing, from the system's
// entropy.
std::uint64_t drawMultiplier();

// Open addressing over buckets of eight (bucket_probe.h), which fill in
// order: an item is in the first bucket from its own on that holds it or
// still has a free entry, and mostly in its own. The hash is multiply-shift
// with a multiplier drawn per run, so no request file can be built to make
// every item collide. The table doubles once more than three quarters of
// its entries are taken, where chains of buckets of eight are still short.
// Positions are held plus one, so that 0 is a free entry and a new table
// needs no setting up.
struct PositionHashTable {
    FixedTable<PositionBucket> buckets{0};
    unsigned bits = 0; // of the number of buckets; 0 before the table is made
    std::size_t used = 0;
    std::uint64_t multiplier = 0;

    static constexpr std::size_t fullnessNumerator = 3;
    static constexpr std::size_t fullnessDenominator = 4;
    // The first table holds 16 buckets at least, and 4 MiB at most: a table
    // made large enough at once spares the copies of its growth, which on
    // a file of 10^6 wide items take more time than the lookups, and a
    // first table no larger costs little where the items turn out to be
    // few.
    static constexpr unsigned leastBits = 4;
    static constexpr unsigned mostFirstBits = 16;

    // The bits of a first table that holds `items` before it grows, within
    // the bounds above.
    static unsigned firstBitsFor(std::uint64_t items)
    {
        unsigned bits = leastBits;
        while (bits < mostFirstBits &&
               items * fullnessDenominator > (std::uint64_t{1} << bits) * bucketSize * fullnessNumerator)
            ++bits;
        return bits;
    }

    std::size_t bucketOf(std::int32_t item) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(item)) * multiplier) >>
                                        (64 - bits));
    }

    void prefetch(std::int32_t item) const { __builtin_prefetch(&buckets[bucketOf(item)]); }

    // Records `positionPlusOne` as the item's latest request; returns the
    // one recorded before, or 0 if the item was not seen yet.
    std::uint32_t exchange(std::int32_t item, std::uint32_t positionPlusOne)
    {
        std::size_t index = bucketOf(item);
        unsigned entry = 0;
        while ((entry = firstHoldingOrFree(buckets[index], item)) == bucketSize)
            index = (index + 1) & (buckets.count - 1);
        PositionBucket& bucket = buckets[index];
        std::uint32_t& latest = bucket.positionsPlusOne[entry];
        // Entries fill in order: a free one has none in use behind it.
        assert(latest != 0 || entry + 1 == bucketSize || bucket.positionsPlusOne[entry + 1] == 0);
        if (latest != 0)
            return std::exchange(latest, positionPlusOne);
        bucket.items[entry] = item;
        latest = positionPlusOne;
        // In 64 bits: on a 32-bit build the products would wrap long
        // before the table is too large to have.
        if (std::uint64_t{++used} * fullnessDenominator > std::uint64_t{buckets.count} * bucketSize * fullnessNumerator)
            resize(bits + 1);
        return 0;
    }

    void resize(unsigned newBits);
};

// Positions are held plus one, so that 0 is "none" and a new table needs no
// setting up.
struct PreviousRequests {
    static constexpr std::uint32_t directItems = std::uint32_t{1} << 16;
    std::vector<std::uint32_t> byItem = std::vector<std::uint32_t>(directItems);
    PositionHashTable others;
    // How many items beyond 65535 the hash table is made for when the first
    // of them comes (a hint: it grows as it needs to).
    std::uint64_t othersExpected = 0;

    // Records `position` as the item's latest request and returns the one
    // before, plus one (0: the item was not requested before).
    std::uint32_t exchange(std::int32_t item, std::uint32_t position)
    {
        const auto index = static_cast<std::uint32_t>(item);
        if (index < directItems)
            return std::exchange(byItem[index], position + 1);
        return exchangeOther(item, position);
    }
    std::uint32_t exchangeOther(std::int32_t item, std::uint32_t position);

    // Fetches into the cache the entry of an item about to be looked up.
    void prefetch(std::int32_t item) const
    {
        if (static_cast<std::uint32_t>(item) >= directItems && others.bits != 0)
            others.prefetch(item);
    }
};

} // namespace planner
