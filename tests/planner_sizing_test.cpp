// How large the planner's tables may be made: never beyond what the items
// read can fill, whatever an estimate says or the items are, and never by a
// size computation that wraps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "crafted_items.h"
#include "large_table.h"
#include "latest_positions.h"
#include "planner.h"
#include "planner_reference.h"
#include "scratch_folder.h"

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

// The sketch's estimate of the different items, which sizes the table of
// latest positions at once, is within a fifth of the truth for any count
// of items that takes a large table, each item requested one to five
// times in random order (the hashes drawn from a seed, so that the test is
// the same on every run).
TEST(LatestPositionTable, TheEstimateOfTheDifferentItemsIsWithinAFifth)
{
    std::mt19937 random(77);
    for (const std::size_t distinct : {5000, 50000, 500000, 2000000}) {
        std::vector<std::int32_t> requests;
        for (std::size_t item = 0; item < distinct; ++item) {
            const auto value = static_cast<std::int32_t>(random());
            requests.insert(requests.end(), 1 + random() % 5, value);
        }
        std::shuffle(requests.begin(), requests.end(), random);
        const planner::SketchHashes hashes{static_cast<std::uint32_t>(random()) | 1,
                                           (std::uint64_t{random()} << 32 | random()) | 1};
        const double estimate = planner::estimateDistinctItems(requests.data(), requests.size(), hashes);
        const auto truth = static_cast<double>(distinct);
        EXPECT_GT(estimate, 0.8 * truth) << distinct << " items";
        EXPECT_LT(estimate, 1.25 * truth) << distinct << " items";
    }
}

// Each entry of the table of requests takes one, two or four bytes: the
// fewest that hold every value in it. The values at each bound and one
// past it, and a table that widens keeps the values it held.
TEST(RequestTable, EntriesAreAsWideAsTheirValuesNeed)
{
    const struct {
        std::vector<std::int32_t> first;
        std::vector<std::int32_t> then;
        unsigned width;
    } cases[] = {
        {{127, -128}, {}, 1},
        {{128}, {}, 2},
        {{-129}, {}, 2},
        {{32767, -32768}, {}, 2},
        {{32768}, {}, 4},
        {{-32769}, {}, 4},
        {{INT32_MIN, INT32_MAX}, {}, 4},
        {{-128, 127}, {128, -129}, 2},
        {{1}, {32768}, 4},
        {{-32768, 127}, {-32769}, 4},
        {{0}, {127}, 1},
    };
    for (const auto& c : cases) {
        planner::RequestTable table;
        table.append(c.first.data(), c.first.size());
        table.append(c.then.data(), c.then.size());
        std::vector<std::int32_t> all = c.first;
        all.insert(all.end(), c.then.begin(), c.then.end());
        EXPECT_EQ(table.width, c.width) << testing::PrintToString(all);
        EXPECT_EQ(table.values(), all) << testing::PrintToString(all);
    }
}

// The room made for the table of requests follows the items the file
// holds, in the width they take: a file that claims far more requests than
// it holds, one whose first items are narrow and short and whose later
// ones are wide and long, and one whose items grow shorter.
TEST(RequestTable, RoomFollowsTheItemsTheFileHolds)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(5);
    const auto wide = [&] { return std::to_string(static_cast<std::int32_t>(random())); };
    const auto narrow = [&] { return std::to_string(random() % 100); };
    const struct {
        const char* name;
        const char* claimed;
        std::size_t firstCount;
        std::size_t thenCount;
        bool firstWide;
        bool thenWide;
    } cases[] = {
        {"claims more than it holds", "2147483647", 100000, 0, true, true},
        {"holds what it claims", "100000", 100000, 0, true, true},
        {"narrow, then wide", "2147483647", 5000, 95000, false, true},
        {"wide, then narrow", "2147483647", 5000, 95000, true, false},
    };
    for (const auto& c : cases) {
        std::string text = std::string(c.claimed) + " 1000\n";
        for (std::size_t at = 0; at < c.firstCount + c.thenCount; ++at)
            text += ((at < c.firstCount ? c.firstWide : c.thenWide) ? wide() : narrow()) + " ";
        testing_support::writeBytes("rudeziv.in", text);
        planner::resetTables();
        planner::readRequests();
        const std::size_t held = planner::requests.size();
        const std::size_t room = planner::requests.visit([](const auto& entries) { return entries.capacity(); });
        EXPECT_EQ(held, c.firstCount + c.thenCount) << c.name;
        EXPECT_LE(room, held + held / 2 + 8192) << c.name;
    }
    planner::resetTables();
}

// The next uses too far ahead for their entries take room as they come:
// none is made for the items read, which the tables made after it may need.
TEST(NextUse, DistantNextUsesTakeRoomAsTheyCome)
{
    std::mt19937 random(6);
    std::vector<std::int32_t> items(200000);
    for (std::int32_t& item : items)
        item = static_cast<std::int32_t>(random() % 201) - 100;
    planner::resetTables();
    planner::requestCount = static_cast<std::int32_t>(items.size());
    planner::capacity = 100;
    planner::requests.assign(items);
    planner::buildNextUse();
    const std::size_t distant = planner::distantNextUses.size();
    EXPECT_GT(distant, items.size() / 10);
    EXPECT_LE(planner::distantNextUses.capacity(), 2 * distant + 64);
    planner::resetTables();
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
