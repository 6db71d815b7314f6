// The next-use table and the miss count, held to the original algorithms.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "few_slots.h"
#include "planner.h"
#include "planner_reference.h"
#include "scratch_folder.h"

namespace {

using Items = std::vector<std::int32_t>;

Items itemsOf(const planner::RequestTable& table) { return table.values(); }

// Loads the planner tables as the reader would leave them: `read` holds the
// items found in the file, `claimed` is the count the file states.
void load(std::int32_t claimed, std::int32_t slots, const Items& read)
{
    planner::resetTables();
    planner::requestCount = claimed;
    planner::capacity = slots;
    planner::requests.assign(read);
}

reference::PlannerTables referenceFor(std::int32_t claimed, std::int32_t slots, const Items& read)
{
    reference::PlannerTables t;
    t.requestCount = claimed;
    t.capacity = slots;
    t.requests = read;
    t.requests.resize(static_cast<std::size_t>(claimed > 0 ? claimed : 0), 0);
    return t;
}

struct NextUseCase {
    const char* name;
    Items requests;
    Items nextUse;
};

TEST(NextUse, LinksEachRequestToTheNextOfItsItem)
{
    const NextUseCase cases[] = {
        {"empty", {}, {}},
        {"single", {9}, {1}},
        {"all equal", {5, 5, 5}, {1, 2, 3}},
        {"interleaved", {7, 3, 7, 3, 7}, {2, 3, 4, 5, 5}},
        {"negative items", {-1, 4, -1}, {2, 3, 3}},
        {"extremes", {INT32_MIN, INT32_MAX, INT32_MIN, 0}, {2, 4, 4, 4}},
    };
    for (const NextUseCase& c : cases) {
        load(static_cast<std::int32_t>(c.requests.size()), 1, c.requests);
        planner::buildNextUse();
        EXPECT_EQ(planner::nextUsePositions(), c.nextUse) << c.name;
    }
}

TEST(NextUse, MissingTailIsItemZeroStartingAfterTheLastItemRead)
{
    // The file claims 6 requests but holds three: positions 3..5 are item 0.
    load(6, 1, {0, 4, 0});
    planner::buildNextUse();
    EXPECT_EQ(planner::nextUsePositions(), (Items{2, 6, 3}));
}

struct MissCase {
    const char* name;
    std::int32_t claimed;
    std::int32_t slots;
    Items read;
    std::int32_t misses;
};

TEST(MissCount, CountsFarthestNextUseMisses)
{
    const MissCase cases[] = {
        {"no requests", 0, 3, {}, 0},
        {"no slots", 3, 0, {4, 4, 4}, 3},
        {"negative slots", 3, -5, {4, 4, 4}, 3},
        {"room for all", 4, 5, {1, 2, 1, 2}, 2},
        {"evicts the later next use", 6, 2, {1, 2, 3, 1, 2, 3}, 4},
        {"classic with three", 12, 3, {1, 2, 3, 4, 1, 2, 5, 1, 2, 3, 4, 5}, 7},
        {"classic with four", 12, 4, {1, 2, 3, 4, 1, 2, 5, 1, 2, 3, 4, 5}, 6},
        {"ties at the end", 3, 2, {1, 2, 3}, 3},
        {"repeating", 7, 2, {1, 2, 3, 1, 2, 3, 1}, 5},
        {"tail of zeros, zero cached", 5, 1, {0}, 1},
        {"tail of zeros, zero not cached", 4, 1, {7, 7}, 2},
        {"tail of zeros without slots", 2000000000, 0, {1, 2}, 2000000000},
        {"huge claim, few items", 2000000000, 3, {5, 5, 6, 0, 1}, 4},
        {"nothing read", 5, 0, {}, 5},
    };
    for (const MissCase& c : cases) {
        load(c.claimed, c.slots, c.read);
        planner::buildNextUse();
        planner::countMisses();
        EXPECT_EQ(planner::misses, c.misses) << c.name;
        load(c.claimed, c.slots, c.read);
        planner::countFewestMisses();
        EXPECT_EQ(planner::misses, c.misses) << c.name << ", as the program counts";
    }
}

// Random request sequences against the linear scan: small and large
// capacities, none and negative ones, few and many distinct items, negative
// items, and files that hold fewer items than they claim.
TEST(MissCount, MatchesTheLinearScanOnRandomSequences)
{
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; ++round) {
        const auto length = static_cast<std::int32_t>(random() % (round < 2500 ? 60 : 1500));
        const auto distinct = static_cast<std::int32_t>(1 + random() % (round % 3 == 0 ? 4 : 200));
        const std::int32_t capacityChoices[] = {-2, 0, 1, 2, 3, distinct / 2, distinct, distinct + 5};
        const std::int32_t slots = capacityChoices[random() % 8];
        const bool wide = round % 7 == 0;
        // Items of two bytes, far apart.
        const std::int32_t spread = round % 7 == 1 ? 151 : 1;
        Items read(static_cast<std::size_t>(length));
        for (std::int32_t& item : read)
            item = wide ? static_cast<std::int32_t>(random())
                        : (static_cast<std::int32_t>(random() % distinct) - distinct / 3) * spread;
        std::int32_t claimed = length;
        if (round % 5 == 0) {
            read.resize(read.size() / 2);
            claimed = length;
        }

        reference::PlannerTables expected = referenceFor(claimed, slots, read);
        reference::buildNextUse(expected);
        reference::countMisses(expected);
        load(claimed, slots, read);
        planner::buildNextUse();
        planner::countMisses();

        Items expectedNextUse(expected.nextUse.begin(),
                              expected.nextUse.begin() + static_cast<std::ptrdiff_t>(read.size()));
        ASSERT_EQ(planner::nextUsePositions(), expectedNextUse) << "round " << round;
        ASSERT_EQ(planner::misses, expected.misses)
            << "round " << round << ", length " << length << ", capacity " << slots;
        load(claimed, slots, read);
        planner::countFewestMisses();
        ASSERT_EQ(planner::misses, expected.misses) << "round " << round << ", as the program counts";
    }
}

// The original tables stopped at 10,001 requests and 501 slots; ours do not.
TEST(MissCount, MatchesTheLinearScanBeyondTheOldTableLimits)
{
    std::mt19937 random(7);
    for (const std::int32_t slots : {450, 600, 1200}) {
        Items read(20000);
        for (std::int32_t& item : read)
            item = static_cast<std::int32_t>(random() % 1500);
        reference::PlannerTables expected = referenceFor(20000, slots, read);
        reference::buildNextUse(expected);
        reference::countMisses(expected);
        load(20000, slots, read);
        planner::buildNextUse();
        planner::countMisses();
        EXPECT_EQ(planner::misses, expected.misses) << "capacity " << slots;
    }
}

// Few slots over many positions: the cached positions lie far apart, so an
// eviction walks across the position tree, past words that hits have left
// empty, and down to the next one.
TEST(MissCount, MatchesTheLinearScanWithFewSlotsOverLongRuns)
{
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        const std::int32_t slots = std::array<std::int32_t, 6>{1, 2, 3, 5, 8, 40}[static_cast<std::size_t>(round % 6)];
        const auto distinct = std::array<std::uint32_t, 5>{2, 3, 12, 100, 4000}[static_cast<std::size_t>(round % 5)];
        Items read(3000);
        for (std::int32_t& item : read)
            item = static_cast<std::int32_t>(random() % distinct);
        const std::int32_t claimed = round % 4 == 0 ? 3500 : 3000;
        reference::PlannerTables expected = referenceFor(claimed, slots, read);
        reference::buildNextUse(expected);
        reference::countMisses(expected);
        load(claimed, slots, read);
        planner::countFewestMisses();
        ASSERT_EQ(planner::misses, expected.misses) << "round " << round << ", capacity " << slots;
    }
}

// The count of `read` (claimed to be `claimed` requests) by the linear scan.
std::int32_t linearScanMisses(std::int32_t claimed, std::int32_t slots, const Items& read)
{
    reference::PlannerTables expected = referenceFor(claimed, slots, read);
    reference::buildNextUse(expected);
    reference::countMisses(expected);
    return expected.misses;
}

// Items drawn from `distinct` values of the given width in bytes: small
// ones around 0, or spread over the whole range of the width.
Items randomItems(std::mt19937& random, std::size_t length, std::uint32_t distinct, unsigned width)
{
    std::vector<std::int32_t> values(distinct);
    for (std::uint32_t k = 0; k < distinct; ++k) {
        const auto drawn = static_cast<std::uint32_t>(random());
        values[k] = width == 1   ? static_cast<std::int8_t>(drawn)
                    : width == 2 ? static_cast<std::int16_t>(drawn)
                                 : static_cast<std::int32_t>(drawn);
    }
    values[0] = width == 4 ? INT32_MIN : 0;
    Items items(length);
    for (std::int32_t& item : items)
        item = values[random() % distinct];
    return items;
}

// Every count of slots that the slot array takes, and the first ones above
// it, on items of every width, with gaps longer than the entries' width
// holds, items never requested again, and files that hold fewer items than
// they claim.
TEST(MissCount, FewSlotsMatchTheLinearScanOnBothSidesOfTheirLimit)
{
    std::mt19937 random(1224);
    for (std::int32_t slots = 1; slots <= planner::mostFewSlots + 3; ++slots) {
        for (int round = 0; round < 12; ++round) {
            const unsigned width = std::array<unsigned, 3>{1, 2, 4}[static_cast<std::size_t>(round % 3)];
            const std::uint32_t distinct = std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(slots) + 1, 60, 300,
                                                                        5000}[static_cast<std::size_t>(round / 3)];
            const std::size_t length = round % 2 == 0 ? 2500 : 400;
            const Items read = randomItems(random, length, distinct, width);
            const auto claimed = static_cast<std::int32_t>(round % 4 == 1 ? length + 7 : length);
            const std::int32_t expected = linearScanMisses(claimed, slots, read);
            load(claimed, slots, read);
            planner::countFewestMisses();
            ASSERT_EQ(planner::misses, expected) << "capacity " << slots << ", round " << round;
        }
    }
}

// The SSE2 play of few slots against its portable twin, and both against
// the linear scan.
TEST(MissCount, FewSlotsSse2PlayMatchesThePortablePlay)
{
    std::mt19937 random(77);
    for (int round = 0; round < 300; ++round) {
        const auto slots = static_cast<std::int32_t>(1 + random() % planner::mostFewSlots);
        const auto distinct = static_cast<std::uint32_t>(slots + 1 + random() % 200);
        const Items read = randomItems(random, 1 + random() % 3000, distinct, 1 + 3 * (round % 2));
        const auto claimed = static_cast<std::int32_t>(read.size() + (round % 3 == 0 ? 5 : 0));
        const std::int32_t expected = linearScanMisses(claimed, slots, read);
        load(claimed, slots, read);
        planner::buildNextUse();
        std::int64_t portableMisses = 0;
        const bool portableZero = planner::playFewSlotsPortable(portableMisses);
        EXPECT_EQ(portableMisses + (claimed > static_cast<std::int32_t>(read.size()) && !portableZero ? 1 : 0),
                  expected)
            << "round " << round;
#if BATCHCOUNTERS_SSE2
        std::int64_t sse2Misses = 0;
        const bool sse2Zero = planner::playFewSlotsSse2(sse2Misses);
        EXPECT_EQ(sse2Misses, portableMisses) << "round " << round;
        EXPECT_EQ(sse2Zero, portableZero) << "round " << round;
#endif
    }
}

// Next uses further ahead than a signed entry holds, but not an unsigned
// one, and further than that: held in the entries and in distantNextUses.
TEST(NextUse, DistancesFillTheEntriesUnsigned)
{
    for (const std::int32_t far : {1, 2}) {
        for (const std::int32_t gap : {127, 128, 255, 256, 32767, 32768, 65535, 65536}) {
            Items read;
            for (std::int32_t p = 0; p <= gap; ++p)
                read.push_back(p == 0 || p == gap ? (far == 1 ? 100 : 20000) : far == 1 ? p % 7 : 1000 + p % 50);
            reference::PlannerTables expected = referenceFor(static_cast<std::int32_t>(read.size()), 1, read);
            reference::buildNextUse(expected);
            load(static_cast<std::int32_t>(read.size()), 1, read);
            planner::buildNextUse();
            ASSERT_EQ(planner::nextUsePositions(), expected.nextUse) << "gap " << gap;
        }
    }
}

// Numbers, white space and the end mark wherever the reader's blocks are cut.
TEST(ReadRequests, ReadsTheSameWhereverABlockEnds)
{
    testing_support::ScratchFolder folder;
    for (std::size_t shift = 0; shift < 8; ++shift) {
        // The header fills the first block up to just before its end, so the
        // numbers behind it are cut at every position in turn.
        std::string header = "3 2";
        header.resize(planner::requestBlockSize - 4 + shift, ' ');
        testing_support::writeBytes("rudeziv.in", header + "-1234 \r\n+56\t789\x1a" + "9");
        planner::resetTables();
        planner::readRequests();
        EXPECT_EQ(planner::requestCount, 3) << shift;
        EXPECT_EQ(planner::capacity, 2) << shift;
        EXPECT_EQ(itemsOf(planner::requests), (Items{-1234, 56, 789})) << shift;
    }
}

// Digits are taken several at a time: every length of a digit run, followed
// by every byte that is neither digit nor white space, ends the number there
// and stops the reading.
TEST(ReadRequests, ADigitRunOfAnyLengthEndsAtTheFirstOtherByte)
{
    testing_support::ScratchFolder folder;
    const std::string whiteSpace("\t\n\v\f\r ", 6);
    for (std::size_t length = 1; length <= 20; ++length) {
        const std::string digits = std::string(length - 1, '0') + "7";
        for (int stop = 0; stop < 256; ++stop) {
            const char byte = static_cast<char>(stop);
            if ((byte >= '0' && byte <= '9') || whiteSpace.find(byte) != std::string::npos)
                continue;
            testing_support::writeBytes("rudeziv.in", "2 1 " + digits + byte + " 8");
            planner::resetTables();
            planner::readRequests();
            ASSERT_EQ(itemsOf(planner::requests), (Items{7})) << length << " digits, then byte " << stop;
        }
    }
}

// Random request files of every kind of number, white space and fault, in
// files large enough for many windows of the bulk reader, held to the
// reading rules written out byte by byte.
TEST(ReadRequests, ReadsRandomFilesAsTheRulesSay)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(11);
    const std::vector<std::string> separators = {" ", "\n", "\r\n", "\t", "\v", "\f", "  ", " \r\n\t "};
    const std::vector<std::string> oddities = {"-",
                                               "+",
                                               "--1",
                                               "+-2",
                                               "0x10",
                                               "1,2",
                                               "5-3",
                                               "x",
                                               "\x1a",
                                               std::string(1, '\0'),
                                               "\xff",
                                               "-0",
                                               "+0",
                                               "2147483648",
                                               "-2147483649",
                                               "00000000000000000000007",
                                               "99999999999999999999"};
    for (int round = 0; round < 600; ++round) {
        const std::size_t count = random() % (round % 10 == 0 ? 20000 : 300);
        std::string text = std::to_string(count);
        text.append(" ").append(std::to_string(random() % 50)).append("\n");
        const unsigned width = 1 + random() % 17;
        for (std::size_t i = 0; i < count + 2; ++i) {
            std::string number;
            if (random() % 3 == 0)
                number.push_back(random() % 2 == 0 ? '-' : '+');
            for (unsigned digits = 1 + random() % width; digits > 0; --digits)
                number.push_back(static_cast<char>('0' + random() % 10));
            if (random() % 4000 == 0)
                number = oddities[random() % oddities.size()];
            text.append(number).append(separators[random() % (round % 3 == 0 ? 2 : separators.size())]);
        }
        testing_support::writeBytes("rudeziv.in", text);
        planner::resetTables();
        planner::readRequests();
        const reference::PlannerTables expected = reference::readRequestFile(text);
        ASSERT_EQ(planner::requestCount, expected.requestCount) << "round " << round;
        ASSERT_EQ(planner::capacity, expected.capacity) << "round " << round;
        ASSERT_EQ(itemsOf(planner::requests), expected.requests) << "round " << round;
    }
}

// Files of numbers of one and two digits, which the bulk reader takes a
// window at a time, with a longer number, a sign or a fault now and then.
TEST(ReadRequests, ReadsFilesOfShortNumbersAsTheRulesSay)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(5);
    const std::vector<std::string> rare = {"100", "-7", "+12", "x", "1,2", "\x1a", "007", "99999"};
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = 1 + random() % 5000;
        std::string text = std::to_string(count) + " 3\n";
        for (std::size_t i = 0; i < count; ++i) {
            std::string number = std::to_string(random() % (round % 2 == 0 ? 100 : 10));
            if (random() % 3000 == 0)
                number = rare[random() % rare.size()];
            text.append(number).append(random() % 16 == 0 ? "\n" : " ");
        }
        testing_support::writeBytes("rudeziv.in", text);
        planner::resetTables();
        planner::readRequests();
        const reference::PlannerTables expected = reference::readRequestFile(text);
        ASSERT_EQ(itemsOf(planner::requests), expected.requests) << "round " << round;
    }
}

TEST(ReadRequests, EndMarkInALaterBlockEndsTheFile)
{
    testing_support::ScratchFolder folder;
    std::string text = "4 1 1";
    text.resize(planner::requestBlockSize + 10, ' ');
    testing_support::writeBytes("rudeziv.in", text + "2\x1a 3 4");
    planner::resetTables();
    planner::readRequests();
    EXPECT_EQ(itemsOf(planner::requests), (Items{1, 2}));
}

} // namespace
