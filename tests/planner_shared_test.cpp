// rudeziv's count shared out among processors, held to the file read in
// order: the numbers of each block of a file read from its places, whatever
// its size and wherever the blocks end (inside a number, at a sign behind
// one, in white space, at a 0x1A, past a failed read); and the whole count
// of a file read in blocks by helpers of every number, its links made by one
// of them or shared out, against the original algorithms.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "fault_host.h"
#include "planner.h"
#include "planner_reference.h"
#include "planner_steps.h"
#include "read_requests.h"
#include "scratch_folder.h"

namespace {

using testing_support::Items;

// A request file of `count` numbers of every kind, white space of every
// kind between them, and now and then one of `oddities`.
std::string randomRequestFile(std::mt19937& random, std::size_t count, std::size_t claimed,
                              const std::vector<std::string>& oddities, unsigned oddOneIn)
{
    const std::vector<std::string> separators = {" ", "\n", "\r\n", "\t", "  ", " \r\n\t ", "\v\f"};
    std::string text = std::to_string(claimed) + " " + std::to_string(1 + random() % 40) + "\n";
    for (std::size_t at = 0; at < count; ++at) {
        std::string number;
        const unsigned sign = random() % 8;
        if (sign < 2)
            number.push_back(sign == 0 ? '-' : '+');
        const unsigned width = random() % 3 == 0 ? 1 + random() % 11 : 1 + random() % 3;
        for (unsigned digit = 0; digit < width; ++digit)
            number.push_back(static_cast<char>('0' + random() % 10));
        if (oddOneIn != 0 && random() % oddOneIn == 0)
            number = oddities[random() % oddities.size()];
        // Signed numbers now and then right behind the one before.
        const bool joined = number[0] == '-' && random() % 3 == 0;
        text += joined ? number : separators[random() % separators.size()] + number;
    }
    return text + "\n";
}

// The items of the file as the blocks of `blockBytes` give them, read one
// block after another until the last that counts.
Items readInBlocks(std::size_t blockBytes)
{
    planner::resetTables();
    planner::RequestFile in;
    planner::readRequests(in);
    const std::uint64_t start = planner::bytesTaken(in);
    std::uint64_t fileBytes = 0;
    EXPECT_TRUE(platform::sizeOf(in.handle, fileBytes));
    Items items;
    planner::RequestBlockBuffer buffer;
    std::vector<std::int32_t> block(planner::mostItemsOfBlock(blockBytes));
    for (std::uint64_t from = start; !in.failed && from < fileBytes; from += blockBytes) {
        const planner::RequestBlock read = planner::readRequestBlock(
            in, from, std::min<std::uint64_t>(from + blockBytes, fileBytes), buffer, block.data());
        items.insert(items.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(read.items));
        if (read.last)
            break;
    }
    planner::closeRequests(in);
    return items;
}

const std::vector<std::string> oddities = {"-",          "+",
                                           "--1",        "+-2",
                                           "0x10",       "1,2",
                                           "x",          "\x1a",
                                           "\xff",       "-0",
                                           "+0",         "99999999999999999999",
                                           "2147483648", std::string(40, '0') + "7",
                                           "5-3",        "1+1"};

// Every block size from one byte up to past a few numbers, and some large
// ones, on files of every kind of number and fault, read with reads cut to
// sizes of every kind.
TEST(RequestBlocks, GiveTheItemsOfTheFileReadInOrder)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(31);
    for (int round = 0; round < 60; ++round) {
        const std::size_t count = 20 + random() % 400;
        const std::string text =
            randomRequestFile(random, count, count + 10, oddities, round % 3 == 0 ? 0 : 40 + random() % 200);
        testing_support::writeBytes("rudeziv.in", text);
        const Items expected = reference::readRequestFile(text).requests;
        for (const std::size_t blockBytes : {1, 2, 3, 4, 5, 7, 11, 16, 31, 64, 100, 1000, 65536}) {
            testing_support::FaultHost host;
            if (round % 2 == 1)
                host.varyReads({1, 3, 1000, 2, 77});
            ASSERT_EQ(readInBlocks(blockBytes), expected) << "round " << round << ", blocks of " << blockBytes;
        }
    }
}

// A read from a place that a signal interrupted, whichever of them it is,
// is made again: it ends nothing.
TEST(RequestBlocks, AnInterruptedReadIsMadeAgain)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(8);
    const std::string text = randomRequestFile(random, 300, 300, oddities, 0);
    testing_support::writeBytes("rudeziv.in", text);
    const Items expected = reference::readRequestFile(text).requests;
    for (const std::size_t blockBytes : {3, 200}) {
        int reads = 0;
        {
            testing_support::FaultHost host;
            ASSERT_EQ(readInBlocks(blockBytes), expected) << "blocks of " << blockBytes;
            reads = host.callCount(testing_support::HostCall::ReadAt);
        }
        for (int n = 1; n <= reads; n += 1 + n / 8) {
            testing_support::FaultHost host;
            host.failCall(testing_support::HostCall::ReadAt, n, platform::interrupted);
            ASSERT_EQ(readInBlocks(blockBytes), expected) << "read " << n << " interrupted, blocks of " << blockBytes;
            EXPECT_EQ(host.callCount(testing_support::HostCall::ReadAt), reads + 1) << n;
        }
    }
}

// A read that fails, from any byte of the items on, ends the text there, as
// it does for the file read in order.
TEST(RequestBlocks, AFailedReadEndsTheTextWhereItFails)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(5);
    const std::string text = randomRequestFile(random, 300, 310, oddities, 0);
    testing_support::writeBytes("rudeziv.in", text);
    for (std::size_t failAt = text.find('\n') + 1; failAt <= text.size(); failAt += 1 + random() % 9) {
        const Items expected = reference::readRequestFile(text.substr(0, failAt)).requests;
        for (const std::size_t blockBytes : {3, 16, 200}) {
            testing_support::FaultHost host;
            host.failReadsFrom(failAt, testing_support::hostCode::readFault);
            ASSERT_EQ(readInBlocks(blockBytes), expected) << "fails at " << failAt << ", blocks of " << blockBytes;
        }
    }
}

// The whole count, by helpers of every number, in blocks of every size: of
// small items (linked by one helper) and wide ones (their links shared
// out), with few tracks and many, all distinct items fitting or not (and
// the file then read again), items on both sides of 65535, a file that
// claims more requests than it holds (an item 0 before its tail's) or fewer
// (the item behind the last repeating it), and one whose text ends early
// at a 0x1A or a byte that is no number, and a read that fails.
TEST(Plan, CountsSharedOutGiveTheLinearScansCount)
{
    testing_support::ScratchFolder folder;
    const struct {
        const char* name;
        std::int32_t slots;
        std::uint32_t distinct;
        bool wide;
        std::int64_t claimedMore; // requests claimed beyond those held (negative: fewer)
        const char* endsWith;     // bytes behind the items, or after three quarters of them
        std::int64_t lowest = 0;  // added to each item
    } cases[] = {
        {"small items, few tracks", 5, 60, false, 0, ""},
        {"small items, many tracks", 80, 300, false, 0, ""},
        {"small items, all fit", 300, 60, false, 0, ""},
        {"small items, all fit but the tail's item 0", 60, 60, false, 9, "", 1},
        {"wide items, few tracks", 7, 200, true, 0, ""},
        {"wide items, many tracks", 50, 2000, true, 5, ""},
        {"claims fewer than it holds", 20, 200, true, -1500, ""},
        {"claims fewer, small items", 20, 200, false, -3333, ""},
        {"an end mark part way", 20, 200, false, 0, " 7 \x1a 8 9"},
        {"a byte that is no number part way", 20, 200, true, 0, " 7 x 8 9"},
        {"small items, more than the slots after the first batch", 60, 60, false, 0, " 60 61"},
        {"wide items, all fit, an item 0 before the tail's", 300, 200, true, 9, " 0"},
        {"claims fewer, the item behind the last repeats it", 20, 200, true, -1498, " 5 5 "},
        {"items on both sides of 65535, all fit", 300, 3, false, 0, "", 65534},
    };
    std::mt19937 random(44);
    for (const auto& c : cases) {
        Items items(6000);
        for (std::int32_t& item : items)
            // Wide items spread over all 32 bits, wrapping in unsigned arithmetic.
            item = static_cast<std::int32_t>(static_cast<std::uint32_t>(random() % c.distinct) *
                                                 (c.wide ? 7919U * 7919U : 1U) -
                                             (c.wide ? 3U : 0U) + static_cast<std::uint32_t>(c.lowest));
        std::string text = std::to_string(static_cast<std::int64_t>(items.size()) + c.claimedMore) + " " +
                           std::to_string(c.slots) + "\n";
        for (std::size_t at = 0; at < items.size(); ++at) {
            text += std::to_string(items[at]) + (at % 17 == 16 ? "\r\n" : " ");
            if (at == items.size() * 3 / 4)
                text += c.endsWith;
        }
        testing_support::writeBytes("rudeziv.in", text);
        const reference::PlannerTables read = reference::readRequestFile(text);
        const std::int32_t expected =
            testing_support::linearScanMisses(read.requestCount, read.capacity, read.requests);
        for (const unsigned helpers : {1U, 2U, 3U, 5U}) {
            for (const std::size_t blockBytes : {7, 64, 1000, 65536}) {
                const testing_support::CountShared shared(helpers, blockBytes);
                planner::resetTables();
                planner::countRequests();
                ASSERT_EQ(planner::misses, expected)
                    << c.name << ", " << helpers << " helpers, blocks of " << blockBytes;
            }
        }
        const std::size_t failAt = text.size() * 2 / 3;
        const reference::PlannerTables cut = reference::readRequestFile(text.substr(0, failAt));
        testing_support::FaultHost failing;
        failing.failReadsFrom(failAt, testing_support::hostCode::readFault);
        const testing_support::CountShared shared(3, 500);
        planner::resetTables();
        planner::countRequests();
        EXPECT_EQ(planner::misses, testing_support::linearScanMisses(cut.requestCount, cut.capacity, cut.requests))
            << c.name << ", a read fails at " << failAt;
    }
}

// Files whose count reads no items, or gives no slots, counted as their
// numbers say whoever reads them.
// Files of no items, or no slots, whatever sizes the reads of N and K come
// in: among them texts that an end mark ends right after K, with bytes
// after it that the blocks must not read as items.
TEST(Plan, CountsSharedOutOfNoItemsOrNoSlots)
{
    testing_support::ScratchFolder folder;
    const struct {
        std::string text;
        std::int32_t misses;
    } cases[] = {
        {"0 3\n1 2 3\n", 0}, {"-3 2\n1 2 3\n", 0}, {"4 0\n1 1 1 1\n", 4}, {"4 -2\n1 2\n", 4},
        {"5 x\n1 2\n", 5},   {"3 2", 1},           {"9 9\x1a\xbf\n1", 1}, {"9 9\x1a 5 6 7\n", 1},
        {"4 2 \x1a 5", 1},   {"-3 0\n1 2 3\n", 0}, {"-3 -2\n1 2\n", 0},
    };
    for (const auto& c : cases) {
        testing_support::writeBytes("rudeziv.in", c.text);
        for (const std::int32_t readBytes : {0, 1, 2, 3, 4, 5}) {
            for (const unsigned helpers : {1U, 3U}) {
                testing_support::FaultHost host;
                host.limitReads(readBytes);
                const testing_support::CountShared shared(helpers, 3);
                planner::resetTables();
                planner::countRequests();
                EXPECT_EQ(planner::misses, c.misses)
                    << testing::PrintToString(c.text) << ", reads of " << readBytes << ", " << helpers << " helpers";
            }
        }
    }
}

} // namespace
