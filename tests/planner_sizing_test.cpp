// How large the planner's tables may be made: never beyond what the items
// read can fill, whatever an estimate says or the items are, and never by a
// size computation that wraps.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <random>

#include "crafted_items.h"
#include "large_table.h"
#include "latest_positions.h"
#include "planner.h"
#include "planner_reference.h"

namespace {

// What a table of latest positions of 2^bits buckets of 64 bytes takes.
std::uint64_t bucketBytes(unsigned bits) { return (std::uint64_t{1} << bits) * 64; }

// The sketch's hashes pinned to what a hostile file would aim at: its
// registers hashed by a multiplier it knows, every item sampled.
constexpr planner::SketchHashes pinned{1, 0x9E3779B97F4A7C15};

TEST(LatestPositionTable, StartsNoLargerThanTheItemsReadCanFill)
{
    // Each of these lands in rank 11 or higher of its register: the sketch
    // alone would take them for tens of millions of items.
    const std::vector<std::int32_t> crafted = testing_support::itemsInHighRanks(pinned, 11, 32);
    ASSERT_EQ(crafted.size(), 4096U * 32);
    const unsigned bits = planner::firstTableBits(crafted.data(), crafted.size(), pinned);
    EXPECT_LE(bucketBytes(bits), 32 * (crafted.size() + 1) + 1024) << bits << " bits";
    // No items at all: the one item 0 of a tail the file does not hold.
    EXPECT_LE(bucketBytes(planner::firstTableBits(nullptr, 0, pinned)), 1024U);
}

TEST(LatestPositionTable, StartsAtTheEstimateWhenItemsRepeat)
{
    // 30,000 different items, each requested ten times: the table is sized
    // for the items (give or take the estimate's few per cent), not for the
    // requests.
    std::mt19937 random(3);
    std::vector<std::int32_t> distinct(30000);
    for (std::int32_t& item : distinct)
        item = static_cast<std::int32_t>(random());
    std::vector<std::int32_t> requests;
    for (int round = 0; round < 10; ++round)
        requests.insert(requests.end(), distinct.begin(), distinct.end());
    const unsigned bits = planner::firstTableBits(requests.data(), requests.size(), planner::drawSketchHashes());
    EXPECT_LE(bucketBytes(bits), 32 * distinct.size() + 1024) << bits << " bits";
    EXPECT_GE(bucketBytes(bits) * 3 / 5, 8 * distinct.size() / 2) << bits << " bits";
}

// A table made for its items from an estimate a few per cent low must not
// double (the doubling holds both tables at once): it grows only once more
// than three quarters of its entries are taken, and keeps every item's
// latest position when it does.
TEST(LatestPositionTable, GrowsOnlyPastThreeQuartersFull)
{
    planner::LatestPositionTable table;
    table.multiplier = planner::drawMultiplier();
    table.resize(10);
    const std::size_t entries = std::size_t{1024} * planner::bucketSize;
    const std::size_t threeQuarters = entries * 3 / 4;
    std::mt19937 random(12);
    std::vector<std::int32_t> items;
    while (items.size() <= threeQuarters) {
        const auto item = static_cast<std::int32_t>(random());
        if (table.exchange(item, items.size(), -1) == -1)
            items.push_back(item);
        EXPECT_EQ(table.bits, items.size() <= threeQuarters ? 10U : 11U) << items.size() << " items";
    }
    for (std::size_t position = 0; position < items.size(); ++position)
        EXPECT_EQ(table.exchange(items[position], 0, -1), static_cast<std::int32_t>(position));
}

TEST(LatestPositionTable, ItemsChosenAgainstAKnownHashAreLinkedAsAnyOthers)
{
    std::vector<std::int32_t> crafted = testing_support::itemsInHighRanks(pinned, 11, 4);
    crafted.insert(crafted.end(), crafted.begin(), crafted.begin() + 1000);
    planner::resetTables();
    planner::requestCount = static_cast<std::int32_t>(crafted.size());
    planner::capacity = 1;
    planner::requests.assign(crafted);
    planner::buildNextUse();
    reference::PlannerTables expected;
    expected.requestCount = planner::requestCount;
    expected.requests = crafted;
    reference::buildNextUse(expected);
    EXPECT_EQ(planner::nextUsePositions(), expected.nextUse);
    EXPECT_EQ(planner::distinctItems, 4096 * 4);
}

// A table whose bytes do not fit in a size is refused as memory the system
// will not give, on a 32-bit build as on a 64-bit one.
TEST(LargeTables, RefuseSizesWhoseBytesDoNotFit)
{
    using Bucket = std::array<std::uint64_t, 8>;
    const std::size_t tooMany = std::size_t{1} << (8 * sizeof(std::size_t) - 5);
    EXPECT_THROW(planner::ZeroedTable<Bucket> table(tooMany), std::bad_alloc);
}

} // namespace
