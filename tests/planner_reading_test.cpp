// rudeziv's reading and count where reads end: the request file read in
// pieces that end inside numbers and inside the reader's windows, and
// numbers across the end of a whole block, held to the rules written out
// byte by byte and to the linear-scan count.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fault_host.h"
#include "planner.h"
#include "planner_reference.h"
#include "planner_steps.h"
#include "scratch_folder.h"

namespace {

// Reads `file` as rudeziv does, with reads cut to `sizes` in turn, and
// holds what it read and counted to the reference.
void expectReadAndCountedAsTheRulesSay(const std::string& file, const std::vector<std::int32_t>& sizes)
{
    testing_support::writeBytes("rudeziv.in", file);
    testing_support::FaultHost host;
    host.varyReads(sizes);
    const reference::PlannerTables read = reference::readRequestFile(file);
    const std::string where = "first read of " + std::to_string(sizes.empty() ? 0 : sizes[0]) + " bytes";
    ASSERT_EQ(testing_support::readRequestFile(),
              (testing_support::FileRead{read.requestCount, read.capacity, read.requests}))
        << where;
    planner::resetTables();
    planner::countRequests();
    reference::PlannerTables tables = read;
    tables.requests.resize(static_cast<std::size_t>(std::max(read.requestCount, 0)), 0);
    reference::buildNextUse(tables);
    reference::countMisses(tables);
    EXPECT_EQ(planner::misses, tables.misses) << where;
}

// Small unsigned items (the lone-digit path), long signed numbers, mixed
// widths and a number that only wrapping 64 bits would bring into range,
// each read with its first read ending at every byte and the
// rest in sizes around the reader's windows.
TEST(RequestReading, ReadsTheSameWhereverAReadEnds)
{
    testing_support::ScratchFolder folder;
    std::string alternating = "70 1\n";
    for (int i = 0; i < 70; ++i)
        alternating += i % 2 == 0 ? "1 " : "2 ";
    std::string fewerWanted = "40 1\n";
    for (int i = 0; i < 100; ++i)
        fewerWanted += std::to_string(i % 10) + " ";
    const std::string files[] = {
        alternating,
        fewerWanted,
        "4 2 -000000000000000 7 5 -7 6\n",
        "4 2 -0000000000000007 5 -7 6\n",
        "9 3\r\n-2147483648 +0000000000000000012 7 -99999999999 7 3 3 -000000000000007 12\r\n",
        "12 2\n1 2 1 2 300 1 2 -5 2 1 1 2\n",
        "3 1\n5 18446744073709551621 5\n",
    };
    for (const std::string& file : files)
        for (std::int32_t first = 1; first <= static_cast<std::int32_t>(file.size()); ++first)
            expectReadAndCountedAsTheRulesSay(file, {first, 16, 5, 33, 64, 1, 80});
}

// One item as a file may write it: a lone digit, a small unsigned number,
// or a long signed one with leading zeros, as the reader's paths take them.
std::string randomItem(std::mt19937& random, unsigned kind)
{
    if (kind == 0)
        return std::to_string(random() % 10);
    if (kind == 1)
        return std::to_string(random() % 1000);
    std::string digits = std::to_string(random() % 3 == 0 ? random() : random() % 100);
    digits.insert(0, random() % 17, '0');
    return (random() % 2 == 0 ? "-" : "+") + digits;
}

// Random request files of lone digits, small unsigned items and long signed
// numbers, in every kind of white space, some with items beyond the count
// and a few with a stray byte of any value, read in random pieces.
TEST(RequestReading, ReadsAndCountsRandomFilesAsTheRulesSay)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(18);
    const char whiteSpace[] = {' ', ' ', ' ', '\n', '\r', '\t', '\v', '\f'};
    for (int round = 0; round < 300; ++round) {
        const auto count = static_cast<std::int32_t>(random() % 400);
        std::string file = std::to_string(count) + " " + std::to_string(random() % 12) + "\n";
        const unsigned kinds = round % 3 == 0 ? 1 : 3; // a third of the files hold lone digits only
        // Some files hold more items than they claim; those are never read.
        const auto written = count + static_cast<std::int32_t>(round % 4 == 1 ? random() % 100 : 0);
        for (std::int32_t i = 0; i < written; ++i)
            file += randomItem(random, random() % kinds) + whiteSpace[random() % sizeof whiteSpace];
        if (round % 10 == 9)
            file.insert(random() % file.size(), 1, static_cast<char>(random() % 256));
        std::vector<std::int32_t> sizes;
        sizes.reserve(6);
        for (int i = 0; i < 6; ++i)
            sizes.push_back(static_cast<std::int32_t>(random() % 2 == 0 ? 1 + random() % 90 : 1 + random() % 700));
        expectReadAndCountedAsTheRulesSay(file, round % 4 == 0 ? std::vector<std::int32_t>{} : sizes);
    }
}

// A whole block of the reader ends inside a signed number of seventeen
// bytes, or just in front of it or behind it.
TEST(RequestReading, ReadsASignedLongNumberAcrossTheEndOfABlock)
{
    testing_support::ScratchFolder folder;
    const std::string number = "-000000000000000";
    for (int shift = -3; shift <= 18; ++shift) {
        std::string file = "4 2";
        file.resize(planner::requestBlockSize - number.size() + static_cast<std::size_t>(shift), ' ');
        file += number + "7 5 -7 6\n"; // the first item is -7 where the digits go on
        expectReadAndCountedAsTheRulesSay(file, {});
    }
}

} // namespace
