// rudeziv at its file boundary, with the host's calls failing in process:
// a refused or failing read ends the input as the end of the file does, and
// any failure to write the result is kept, as the host's own code, for the
// message and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_host.h"
#include "planner.h"
#include "planner_steps.h"
#include "scratch_folder.h"

namespace {

using testing_support::FaultHost;
using testing_support::HostCall;
namespace hostCode = testing_support::hostCode;

struct Reading {
    std::int32_t requestCount;
    std::int32_t capacity;
    std::vector<std::int32_t> items;
    std::int32_t misses;

    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* out)
{
    *out << "N " << r.requestCount << ", K " << r.capacity << ", " << r.items.size() << " items, misses " << r.misses;
}

// What rudeziv reads from "rudeziv.in" as it is, and the misses it counts.
Reading readAndCount()
{
    const testing_support::FileRead read = testing_support::readRequestFile();
    return {read.requestCount, read.capacity, read.items,
            testing_support::countedOnTracks(read.requestCount, read.capacity, read.items)};
}

// What rudeziv reads from `bytes` with no fault.
Reading readingOf(const std::string& bytes)
{
    testing_support::writeBytes("rudeziv.in", bytes);
    return readAndCount();
}

// Numbers in every spacing the reader meets, then an end mark and numbers
// behind it that are never read.
std::string requestFile()
{
    std::string text = "60 3\r\n";
    for (int i = 0; i < 60; ++i)
        text += std::to_string((i * 7919) % 13 - 4) + (i % 5 == 4 ? "\r\n" : i % 3 == 0 ? "\t" : " ");
    return text + "\x1a 9 9 9";
}

TEST(PlannerFiles, ReadsCutShortReadTheSame)
{
    testing_support::ScratchFolder folder;
    const std::string text = requestFile();
    const Reading whole = readingOf(text);
    ASSERT_EQ(whole.items.size(), 60u);
    for (const std::int32_t bytes : {1, 2, 3, 7, 64}) {
        FaultHost host;
        host.limitReads(bytes);
        EXPECT_EQ(readAndCount(), whole) << "reads of " << bytes << " bytes";
    }
}

// A file longer than a block is asked of the host a whole block at a time
// once its first reads have opened the window, and never more than the
// block holds, by both ways of reading it (a count on several processors
// reads smaller blocks from places).
TEST(PlannerFiles, ReadsAskForAWholeBlockAndNoMore)
{
    testing_support::ScratchFolder folder;
    std::string text = "1200000 3\n";
    for (int at = 0; at < 1200000; ++at)
        text += std::to_string(at % 10) + " ";
    ASSERT_GT(text.size(), 2 * planner::requestBlockSize);
    testing_support::writeBytes("rudeziv.in", text);
    for (const bool counting : {false, true}) {
        FaultHost host;
        planner::resetTables();
        counting ? planner::countRequests() : (void)testing_support::readRequestFile();
        EXPECT_LE(host.largestReadAsked(), static_cast<std::int32_t>(planner::requestBlockSize)) << counting;
        if (!counting) {
            EXPECT_EQ(host.largestReadAsked(), static_cast<std::int32_t>(planner::requestBlockSize));
        }
    }
}

// A read that fails, at the first byte or later, is the end of the file:
// rudeziv reads what came before it, as from a file cut there, and asks
// for nothing more.
TEST(PlannerFiles, AReadFaultEndsTheInputAsTheEndOfTheFileDoes)
{
    testing_support::ScratchFolder folder;
    const std::string text = requestFile();
    const struct {
        std::int32_t readSize;
        int failingRead;
        bool everyReadFromThenOn;
    } cases[] = {
        {0, 1, false},  {0, 1, true},  {1, 1, false},  {4, 2, false}, {5, 2, true},
        {16, 3, false}, {17, 4, true}, {64, 2, false}, {20, 5, true},
    };
    for (const auto& c : cases) {
        const std::size_t delivered =
            static_cast<std::size_t>(c.readSize) * static_cast<std::size_t>(c.failingRead - 1);
        ASSERT_LT(delivered, text.size() / 2) << "the fault comes while items are still wanted";
        const Reading cut = readingOf(text.substr(0, delivered));
        FaultHost host;
        host.limitReads(c.readSize);
        if (c.everyReadFromThenOn)
            host.failCallsFrom(HostCall::Read, c.failingRead, hostCode::readFault);
        else
            host.failCall(HostCall::Read, c.failingRead, hostCode::readFault);
        EXPECT_EQ(readAndCount(), cut) << "reads of " << c.readSize << ", read " << c.failingRead << " fails";
        EXPECT_EQ(host.callCount(HostCall::Read), c.failingRead) << "reads after the fault";
    }
}

TEST(PlannerFiles, ARefusedOpeningReadsNothing)
{
    testing_support::ScratchFolder folder;
    testing_support::writeBytes("rudeziv.in", requestFile());
    FaultHost host;
    host.failCall(HostCall::Open, 1, hostCode::accessDenied);
    EXPECT_EQ(readAndCount(), (Reading{0, 0, {}, 0}));
    EXPECT_EQ(host.callCount(HostCall::Read), 0);
    EXPECT_EQ(host.callCount(HostCall::Close), 0);
}

// Every failure to write the result leaves the host's code of the first
// failure in resultWriteError, from which rudeziv's message takes its
// reason and by which it ends with status 1; a file that was created is
// closed all the same.
TEST(PlannerFiles, AFailedWriteKeepsTheHostsCodeOfTheFirstFailure)
{
    testing_support::ScratchFolder folder;
    const struct {
        const char* name;
        HostCall call;
        platform::ErrorCode code;
        std::int32_t shortfall;
        platform::ErrorCode closeCode;
        platform::ErrorCode kept;
        int closes;
    } cases[] = {
        {"refused create", HostCall::Open, hostCode::accessDenied, 0, 0, hostCode::accessDenied, 0},
        {"refused write", HostCall::Write, hostCode::writeFault, 0, 0, hostCode::writeFault, 1},
        {"write on a full disk", HostCall::Write, hostCode::diskFull, 0, 0, hostCode::diskFull, 1},
        {"short write", HostCall::Write, 0, 1, 0, platform::diskFull, 1},
        {"write that takes nothing", HostCall::Write, 0, 3, 0, platform::diskFull, 1},
        {"refused close", HostCall::Close, 0, 0, hostCode::writeFault, hostCode::writeFault, 1},
        {"refused write and close", HostCall::Write, hostCode::writeFault, 0, hostCode::unnamedFault,
         hostCode::writeFault, 1},
    };
    for (const auto& c : cases) {
        planner::resetTables();
        planner::misses = 42;
        FaultHost host;
        if (c.code != 0)
            host.failCall(c.call, 1, c.code);
        if (c.closeCode != 0)
            host.failCall(HostCall::Close, 1, c.closeCode);
        host.shortenWrites(c.shortfall);
        planner::writeMisses();
        EXPECT_EQ(planner::resultWriteError, c.kept) << c.name;
        EXPECT_EQ(host.callCount(HostCall::Close), c.closes) << c.name;
        EXPECT_NE(std::string(platform::calls.describe(planner::resultWriteError)), "") << c.name;
    }
    planner::resetTables();
    planner::misses = 42;
    planner::writeMisses();
    EXPECT_EQ(planner::resultWriteError, 0);
    EXPECT_EQ(testing_support::readBytes("rudeziv.out"), "42\r\n");
}

} // namespace
