// How large the planner's tables may be made: the hash table of previous
// requests doubles only past three quarters full, and keeps every item
// whatever the items do to its hash; no size computation wraps.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "large_tables.h"
#include "previous_requests.h"

namespace {

// A table made for its items must not double early: a doubling holds the
// old table and the new one at once. It grows only once more than three
// quarters of its entries are taken, and keeps every item's latest position
// when it does.
TEST(PositionHashTable, GrowsOnlyPastThreeQuartersFull)
{
    planner::PositionHashTable table;
    table.multiplier = planner::drawMultiplier();
    table.resize(10);
    const std::size_t entries = std::size_t{1024} * planner::bucketSize;
    const std::size_t threeQuarters = entries * 3 / 4;
    std::mt19937 random(12);
    std::vector<std::int32_t> items;
    while (items.size() <= threeQuarters) {
        const auto item = static_cast<std::int32_t>(random());
        if (table.exchange(item, static_cast<std::uint32_t>(items.size() + 1)) == 0)
            items.push_back(item);
        EXPECT_EQ(table.bits, items.size() <= threeQuarters ? 10U : 11U) << items.size() << " items";
    }
    for (std::size_t position = 0; position < items.size(); ++position)
        EXPECT_EQ(table.exchange(items[position], 1), position + 1);
}

// Items that all hash to one bucket, as a file would choose them if the
// multiplier were known (here it is 1, so every item below 2^32 lands in
// bucket 0): each probes past all the buckets before, across the table's
// end and through its doublings, and is still found.
TEST(PositionHashTable, ItemsThatAllCollideAreEachFound)
{
    planner::PositionHashTable table;
    table.multiplier = 1;
    table.resize(4);
    std::vector<std::int32_t> items(3000);
    for (std::size_t at = 0; at < items.size(); ++at)
        items[at] = static_cast<std::int32_t>(at * 7919 + 1);
    for (std::size_t at = 0; at < items.size(); ++at)
        ASSERT_EQ(table.exchange(items[at], static_cast<std::uint32_t>(at + 1)), 0U) << at;
    for (std::size_t at = 0; at < items.size(); ++at)
        ASSERT_EQ(table.exchange(items[at], 1), at + 1) << at;
}

// A table whose bytes do not fit in a size is refused as memory the system
// will not give, on a 32-bit build as on a 64-bit one.
TEST(LargeTables, RefuseSizesWhoseBytesDoNotFit)
{
    using Bucket = std::array<std::uint64_t, 8>;
    const std::size_t tooMany = std::size_t{1} << (8 * sizeof(std::size_t) - 5);
    EXPECT_THROW(planner::FixedTable<Bucket> table(tooMany), std::bad_alloc);
}

} // namespace
