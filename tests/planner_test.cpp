// rudeziv's steps held to the original algorithms: the links of each
// request to the one before it of its item (buildNextUse) against the
// next-use table, the count on tracks (countMisses) against the linear
// scan, and the reading step against the reading rules written out byte by
// byte.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "few_tracks.h"
#include "planner.h"
#include "planner_reference.h"
#include "planner_steps.h"
#include "scratch_folder.h"

namespace {

using testing_support::countedOnTracks;
using testing_support::Items;
using testing_support::linearScanMisses;
using testing_support::randomItems;
using testing_support::readRequestFile;
using testing_support::referenceFor;

// What buildNextUse must make of the first `held` requests, from the
// original next-use table: a request whose item was requested before, at
// p, but not just before, fits at p + 1; any other at 0.
Items fitsFromNextUse(const reference::PlannerTables& tables, std::size_t held)
{
    Items fits(held, 0);
    for (std::size_t p = 0; p < held; ++p) {
        const auto next = static_cast<std::size_t>(tables.nextUse[p]);
        if (next < held && next != p + 1)
            fits[next] = static_cast<std::int32_t>(p + 1);
    }
    return fits;
}

Items linked(std::int32_t claimed, const Items& read)
{
    planner::resetTables();
    planner::requestCount = claimed;
    planner::startLinkingRequests();
    Items fits = read;
    planner::buildNextUse(fits.data(), fits.size());
    (void)planner::finishLinkingRequests();
    return fits;
}

TEST(NextUse, LinksEachRequestToTheOneBeforeOfItsItem)
{
    const struct {
        const char* name;
        Items requests;
        Items fits;
    } cases[] = {
        {"empty", {}, {}},
        {"single", {9}, {0}},
        {"all equal: repeats need no track", {5, 5, 5}, {0, 0, 0}},
        {"interleaved", {7, 3, 7, 3, 7}, {0, 0, 1, 2, 3}},
        {"negative items", {-1, 4, -1}, {0, 0, 1}},
        {"extremes", {INT32_MIN, INT32_MAX, INT32_MIN, 0, 65535, 65536, 0, 65536}, {0, 0, 1, 0, 0, 0, 4, 6}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linked(static_cast<std::int32_t>(c.requests.size()), c.requests), c.fits) << c.name;
        const reference::PlannerTables tables =
            referenceFor(static_cast<std::int32_t>(c.requests.size()), 1, c.requests);
        EXPECT_EQ(fitsFromNextUse(tables, c.requests.size()), c.fits) << c.name << ", from the next-use table";
    }
}

// Links across gaps of every width an item may be away, through the plain
// table and the hash table alike.
TEST(NextUse, LinksReachAcrossLongGaps)
{
    for (const std::int32_t far : {100, 70000}) {
        for (const std::int32_t gap : {127, 128, 255, 256, 32767, 32768, 65535, 65536, 200000}) {
            Items read;
            for (std::int32_t p = 0; p <= gap; ++p)
                read.push_back(p == 0 || p == gap ? far : far == 100 ? p % 7 : 1000 + p % 50);
            const auto length = static_cast<std::int32_t>(read.size());
            EXPECT_EQ(linked(length, read), fitsFromNextUse(referenceFor(length, 1, read), read.size()))
                << "gap " << gap << ", item " << far;
        }
    }
}

struct MissCase {
    const char* name;
    std::int32_t claimed;
    std::int32_t slots;
    Items read;
    std::int32_t misses;
};

// The count on tracks, and the program's whole count of a file holding the
// same: the file claims `claimed` requests and holds `read`.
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
    testing_support::ScratchFolder folder;
    for (const MissCase& c : cases) {
        EXPECT_EQ(countedOnTracks(c.claimed, c.slots, c.read), c.misses) << c.name;
        std::string text = std::to_string(c.claimed) + " " + std::to_string(c.slots) + "\n";
        for (const std::int32_t item : c.read)
            text += std::to_string(item) + " ";
        testing_support::writeBytes("rudeziv.in", text);
        planner::resetTables();
        planner::countRequests();
        EXPECT_EQ(planner::misses, c.misses) << c.name << ", as the program counts";
    }
}

// Random request sequences against the original algorithms: small and
// large capacities, none and negative ones, few and many distinct items,
// negative and wide items, and files that hold fewer items than they claim.
TEST(MissCount, MatchesTheLinearScanOnRandomSequences)
{
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; ++round) {
        const auto length = static_cast<std::int32_t>(random() % (round < 2500 ? 60 : 1500));
        const auto distinct = static_cast<std::int32_t>(1 + random() % (round % 3 == 0 ? 4 : 200));
        const std::int32_t capacityChoices[] = {-2, 0, 1, 2, 3, distinct / 2, distinct, distinct + 5};
        const std::int32_t slots = capacityChoices[random() % 8];
        const bool wide = round % 7 == 0;
        const std::int32_t spread = round % 7 == 1 ? 151 : 1;
        Items read(static_cast<std::size_t>(length));
        for (std::int32_t& item : read)
            item = wide ? static_cast<std::int32_t>(random())
                        : (static_cast<std::int32_t>(random() % distinct) - distinct / 3) * spread;
        if (round % 5 == 0)
            read.resize(read.size() / 2);
        const reference::PlannerTables expected = referenceFor(length, slots, read);
        ASSERT_EQ(linked(length, read), fitsFromNextUse(expected, read.size())) << "round " << round;
        ASSERT_EQ(countedOnTracks(length, slots, read), expected.misses)
            << "round " << round << ", length " << length << ", capacity " << slots;
    }
}

// Slots on both sides of the few tracks' limit and far above it (the
// original tables stopped at 501), over items few and many, narrow and
// wide, in batches of every size, with files that hold fewer items than
// they claim.
TEST(MissCount, MatchesTheLinearScanOnBothSidesOfTheFewTracks)
{
    constexpr auto fewLimit = static_cast<std::int32_t>(planner::mostFewTracks + 1);
    const std::array<std::int32_t, 12> slotCounts{
        1, 2, 3, 5, 9, fewLimit - 1, fewLimit, fewLimit + 1, fewLimit + 2, 100, 700, 5000};
    const std::array<std::uint32_t, 5> distinctCounts{2, 40, 150, 1000, 6000};
    std::mt19937 random(2412);
    for (const std::int32_t slots : slotCounts) {
        for (int round = 0; round < 20; ++round) {
            const std::uint32_t distinct = distinctCounts[static_cast<std::size_t>(round % 5)];
            const Items read = randomItems(random, round % 2 == 0 ? 3000 : 1 + random() % 400, distinct,
                                           static_cast<unsigned>(round / 5 % 4) * 3 % 9);
            const auto claimed = static_cast<std::int32_t>(read.size() + (round % 3 == 0 ? 1 + random() % 9 : 0));
            ASSERT_EQ(countedOnTracks(claimed, slots, read), linearScanMisses(claimed, slots, read))
                << slots << " slots, round " << round;
        }
    }
}

// Long runs over few slots: ends left far behind, in words of the end tree
// that other ends have left empty, and a tree grown many times.
TEST(MissCount, MatchesTheLinearScanOverLongRuns)
{
    std::mt19937 random(5);
    for (const std::int32_t slots : {2, 10, 34, 40, 300}) {
        for (const std::uint32_t distinct : {3U, 50U, 2000U}) {
            Items read(40000);
            for (std::int32_t& item : read)
                item = static_cast<std::int32_t>(random() % 7 == 0 ? random() % 5 : random() % distinct);
            const std::int32_t claimed = slots % 4 == 0 ? 45000 : 40000;
            ASSERT_EQ(countedOnTracks(claimed, slots, read), linearScanMisses(claimed, slots, read))
                << slots << " slots, " << distinct << " items";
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
        EXPECT_EQ(readRequestFile(), (testing_support::FileRead{3, 2, {-1234, 56, 789}})) << shift;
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
            ASSERT_EQ(readRequestFile().items, (Items{7})) << length << " digits, then byte " << stop;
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
        const reference::PlannerTables expected = reference::readRequestFile(text);
        ASSERT_EQ(readRequestFile(),
                  (testing_support::FileRead{expected.requestCount, expected.capacity, expected.requests}))
            << "round " << round;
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
        ASSERT_EQ(readRequestFile().items, reference::readRequestFile(text).requests) << "round " << round;
    }
}

TEST(ReadRequests, EndMarkInALaterBlockEndsTheFile)
{
    testing_support::ScratchFolder folder;
    std::string text = "4 1 1";
    text.resize(planner::requestBlockSize + 10, ' ');
    testing_support::writeBytes("rudeziv.in", text + "2\x1a 3 4");
    EXPECT_EQ(readRequestFile().items, (Items{1, 2}));
}

} // namespace
