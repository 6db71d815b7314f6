// The latest position of each item seen, in an open-addressing hash table
// for items of any value: the next-use pass (next_use.cpp) and the forward
// count (track_count.cpp) both look items up in it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "bucket_probe.h"
#include "large_table.h"

namespace planner {

// An odd 64-bit multiplier for multiply-shift hashing, from the system's
// entropy.
std::uint64_t drawMultiplier();

// How full the table may be. It is first made for the items it will hold
// at two thirds full: chains of buckets of eight stay short there, and an
// estimate a few per cent high rarely doubles the table, as it often did at
// half full for a count just under a power of two. It grows only past
// three quarters full, so that an estimate a few per cent low does not
// double it either: a doubling holds the old table and the new one at once,
// which for a million requests of wide items came to three times the room
// the items needed.
constexpr std::size_t sizedFullnessNumerator = 2;
constexpr std::size_t sizedFullnessDenominator = 3;
constexpr std::size_t grownFullnessNumerator = 3;
constexpr std::size_t grownFullnessDenominator = 4;

// Open addressing over buckets, which fill in order and are kept at most
// three quarters full in all: an item is in the first bucket from its own on
// that holds it or still has a free entry, and mostly in its own. The hash
// is multiply-shift with a multiplier drawn per run, so no request file can
// be built to make every item collide.
struct LatestPositionTable {
    ZeroedTable<LatestPositions> buckets{0};
    unsigned bits = 0; // of the number of buckets, at least 1
    std::size_t used = 0;
    std::uint64_t multiplier = 0;

    std::size_t bucketOf(std::int32_t item) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(item)) * multiplier) >>
                                        (64 - bits));
    }

    void prefetch(std::int32_t item) const { __builtin_prefetch(&buckets[bucketOf(item)]); }

    // Records that item is next requested at position; returns the position
    // recorded before, or `none` if the item was not seen yet.
    std::int32_t exchange(std::int32_t item, std::size_t position, std::int32_t none)
    {
        const auto recorded = static_cast<std::uint32_t>(position + 1);
        std::size_t index = bucketOf(item);
        unsigned entry = 0;
        while ((entry = firstHoldingOrFree(buckets[index], item)) == bucketSize)
            index = (index + 1) & (buckets.count - 1);
        LatestPositions& bucket = buckets[index];
        std::uint32_t& latest = bucket.positionsPlusOne[entry];
        // Entries fill in order: a free one has none in use behind it.
        assert(latest != 0 || entry + 1 == bucketSize || bucket.positionsPlusOne[entry + 1] == 0);
        if (latest != 0)
            return static_cast<std::int32_t>(std::exchange(latest, recorded) - 1);
        bucket.items[entry] = item;
        latest = recorded;
        // In 64 bits: on a 32-bit build the products would wrap long
        // before the table is too large to have.
        if (std::uint64_t{++used} * grownFullnessDenominator >
            std::uint64_t{buckets.count} * bucketSize * grownFullnessNumerator)
            resize(bits + 1);
        return none;
    }

    void resize(unsigned newBits)
    {
        if (newBits >= 8 * sizeof(std::size_t))
            throw std::bad_alloc(); // more buckets than a size can count
        ZeroedTable<LatestPositions> old(std::size_t{1} << newBits);
        std::swap(old, buckets);
        bits = newBits;
        used = 0;
        for (std::size_t index = 0; index < old.count; ++index)
            for (unsigned entry = 0; entry < bucketSize; ++entry)
                if (old[index].positionsPlusOne[entry] != 0)
                    (void)exchange(old[index].items[entry], old[index].positionsPlusOne[entry] - 1, 0);
    }
};

// The previous request of each item, for the count that plays the
// requests forwards: items from 0 to 65535, which most request files hold
// (block and page numbers, small traces), are looked up in a plain table by
// the item; any other goes to the hash table, made when the first of them
// comes. Positions are held plus one, so that 0 is "none" and a new table
// needs no setting up.
struct PreviousRequests {
    static constexpr std::uint32_t directItems = std::uint32_t{1} << 16;
    std::vector<std::uint32_t> byItem = std::vector<std::uint32_t>(directItems);
    LatestPositionTable others;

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
};

} // namespace planner
