// Whole request files through rudeziv's count, each way the plan takes
// (plan.cpp), held to the original algorithms: files read in pieces of
// every size, long files read on a thread of their own, a count that runs
// out of memory there, files whose distinct items fit or come to more than
// the slots and are then read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "batch_ring.h"
#include "fault_host.h"
#include "planner.h"
#include "planner_reference.h"
#include "planner_steps.h"
#include "room_host.h"
#include "scratch_folder.h"

namespace {

using testing_support::countedOnTracks;
using testing_support::Items;
using testing_support::linearScanMisses;
using testing_support::randomItems;

// Whole files through rudeziv's reading and counting, read in pieces of
// every size: files whose items start narrow (which may be counted by
// their distinct items first) and files that start wide, or bring wide
// items late, give the linear scan's count of what the byte-by-byte reader
// reads.
TEST(Plan, ReadingAndCountingAFileGivesTheLinearScansCount)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(31);
    for (int round = 0; round < 24; ++round) {
        const std::int32_t slots =
            std::array<std::int32_t, 6>{0, 1, 4, 33, 40, 500}[static_cast<std::size_t>(round % 6)];
        const Items items = randomItems(random, 2000 + random() % 7000, 30 + random() % 900, 0);
        std::string text = std::to_string(items.size() + (round % 4 == 0 ? 3 : 0)) + " " + std::to_string(slots) + "\n";
        for (std::size_t at = 0; at < items.size(); ++at) {
            // A wide item late in some files, and in front in others.
            const bool wide = (round % 3 == 1 && at == items.size() - 10) || (round % 3 == 2 && at == 0);
            text += std::to_string(wide ? -70000 - items[at] : items[at]) + (at % 9 == 8 ? "\r\n" : " ");
        }
        const reference::PlannerTables read = reference::readRequestFile(text);
        const std::int32_t expected = linearScanMisses(read.requestCount, read.capacity, read.requests);
        testing_support::writeBytes("rudeziv.in", text);
        testing_support::FaultHost host;
        host.limitReads(static_cast<std::int32_t>(1 + random() % 5000));
        planner::resetTables();
        planner::countRequests();
        EXPECT_EQ(planner::misses, expected) << "round " << round;
    }
}

} // namespace

// A file long enough to be read ahead on another thread while it is
// counted: the same count whatever the reads' sizes, and a read that fails
// ends the file there, as the reader of a single thread does.
TEST(Plan, ReadingAheadGivesTheCountOfWhatIsRead)
{
    testing_support::ScratchFolder folder;
    const testing_support::CountShared inOrder(0);
    std::mt19937 random(4);
    const Items items = randomItems(random, 400000, 180, 0);
    for (const std::int32_t slots : {7, 60}) {
        std::string text = std::to_string(items.size()) + " " + std::to_string(slots) + "\n";
        for (std::size_t at = 0; at < items.size(); ++at)
            text += std::to_string(items[at]) + (at % 13 == 12 ? "\r\n" : " ");
        testing_support::writeBytes("rudeziv.in", text);
        const struct {
            std::int32_t readSize;
            int failingRead; // 0: none
        } cases[] = {{0, 0}, {61, 0}, {4093, 0}, {1 << 16, 9}, {5000, 150}};
        for (const auto& c : cases) {
            const std::size_t delivered =
                c.failingRead == 0 ? text.size()
                                   : static_cast<std::size_t>(c.readSize) * static_cast<std::size_t>(c.failingRead - 1);
            const reference::PlannerTables read = reference::readRequestFile(text.substr(0, delivered));
            testing_support::FaultHost host;
            host.limitReads(c.readSize);
            if (c.failingRead != 0)
                host.failCall(testing_support::HostCall::Read, c.failingRead, testing_support::hostCode::readFault);
            planner::resetTables();
            planner::countRequests();
            EXPECT_EQ(planner::misses, linearScanMisses(read.requestCount, read.capacity, read.requests))
                << slots << " slots, reads of " << c.readSize << ", read " << c.failingRead << " fails";
        }
    }
}

// The items are looked up on the reading thread, where a table may need
// more memory than the system gives: the count then fails as it does on a
// single thread, and the reader is stopped. A file that starts narrow, then
// brings 200,000 wide items, whose table needs large room.
TEST(Plan, ReadingAheadOutOfMemoryFailsTheCount)
{
    testing_support::ScratchFolder folder;
    constexpr std::int32_t count = 300000;
    std::string text = std::to_string(count) + " 7\n";
    Items items;
    for (std::int32_t at = 0; at < count; ++at) {
        items.push_back(at < 5000 ? at % 100 : 100000 + at % 200000);
        text += std::to_string(items.back()) + " ";
    }
    testing_support::writeBytes("rudeziv.in", text);
    for (const bool refuse : {false, true}) {
        const testing_support::RoomHost host(refuse);
        planner::resetTables();
        if (refuse) {
            EXPECT_THROW(planner::countRequests(), std::bad_alloc);
        } else {
            // Against the same items counted on one thread.
            planner::countRequests();
            const std::int32_t misses = planner::misses;
            EXPECT_EQ(misses, countedOnTracks(count, 7, items));
        }
        EXPECT_GT(testing_support::RoomHost::taken, 0) << refuse;
    }
}

// Files whose first items leave room to spare are first counted by their
// distinct items alone; where more come than there are slots, the file is
// read again and counted forwards. Either way the count is the linear
// scan's, reads of any size and a tail the file does not hold included, and
// a read that fails while the distinct items are counted ends the file.
// Files of 600,000 items are read ahead on the reading thread, some twenty
// batches of its ring: the count of distinct items stops while the reader
// is batches ahead (in the first batch handed over, in the middle, near the
// end) or only once it has finished (item 0 of the tail), and the file is
// then read ahead again for the forward count; a read fails on that
// thread; the file holds fewer items than it claims on either count, or
// more than the reading thread is to read. A file whose distinct items
// all fit is read only once.
TEST(Plan, DistinctItemsFirstGiveTheLinearScansCount)
{
    testing_support::ScratchFolder folder;
    const testing_support::CountShared inOrder(0);
    constexpr std::size_t readAhead = 600000;
    const struct {
        const char* name;
        std::int32_t slots;
        std::uint32_t distinct;   // items drawn at random from `distinct` values
        std::int32_t lowest;      // the first of them
        std::size_t newItemAt;    // where item 70000 + distinct comes, or 0
        std::int32_t claimedMore; // requests claimed beyond those held (negative: fewer)
        int failingRead;          // 0: none
        std::size_t length = 30000;
    } cases[] = {
        {"all fit", 50, 50, 0, 0, 0, 0},
        {"all fit, a tail of zeros", 50, 50, 0, 0, 9, 0},
        {"item 0 of the tail is one too many", 40, 40, 1, 0, 5, 0},
        {"one too many near the end", 50, 50, 0, 29000, 0, 0},
        {"many too many later", 60, 3000, 0, 0, 0, 0},
        {"a wide item one too many", 50, 50, 0, 12000, 3, 0},
        {"a read fails before more come", 50, 50, 0, 29000, 0, 4},
        {"read ahead: all fit", 50, 50, 0, 0, 0, 0, readAhead},
        {"read ahead: all fit, a tail of zeros", 50, 50, 0, 0, 9, 0, readAhead},
        {"read ahead: item 0 of the tail is one too many", 40, 40, 1, 0, 5, 0, readAhead},
        {"read ahead: many too many from the first batch handed over", 60, 3000, 0, 0, 0, 0, readAhead},
        {"read ahead: one too many in the middle", 50, 50, 0, 200000, 0, 0, readAhead},
        {"read ahead: one too many near the end, a tail of zeros", 50, 50, 0, 590000, 4, 0, readAhead},
        {"read ahead: a read fails before more come", 50, 50, 0, 590000, 0, 150, readAhead},
        {"read ahead: counted forwards at once, a tail of zeros", 9, 3000, 0, 0, 6, 0, readAhead},
        {"read ahead: claims fewer than it holds", 9, 3000, 0, 0, -300000, 0, readAhead},
    };
    std::mt19937 random(8);
    for (const auto& c : cases) {
        // The first items are only the first few values, so that they fit.
        Items items(c.length);
        for (std::size_t at = 0; at < items.size(); ++at) {
            const std::uint32_t values = at < 8000 ? std::min<std::uint32_t>(c.distinct, 10) : c.distinct;
            items[at] = static_cast<std::int32_t>(random() % values) + c.lowest;
        }
        if (c.newItemAt != 0)
            items[c.newItemAt] = 70000 + static_cast<std::int32_t>(c.distinct);
        std::string text = std::to_string(items.size() + static_cast<std::size_t>(c.claimedMore)) + " " +
                           std::to_string(c.slots) + "\n";
        for (std::size_t at = 0; at < items.size(); ++at)
            text += std::to_string(items[at]) + (at % 11 == 10 ? "\n" : " ");
        testing_support::writeBytes("rudeziv.in", text);
        constexpr std::int32_t readSize = 4099;
        const std::size_t delivered =
            c.failingRead == 0 ? text.size()
                               : static_cast<std::size_t>(readSize) * static_cast<std::size_t>(c.failingRead - 1);
        const reference::PlannerTables read = reference::readRequestFile(text.substr(0, delivered));
        testing_support::FaultHost host;
        host.limitReads(readSize);
        if (c.failingRead != 0)
            host.failCall(testing_support::HostCall::Read, c.failingRead, testing_support::hostCode::readFault);
        planner::resetTables();
        planner::countRequests();
        EXPECT_EQ(planner::misses, linearScanMisses(read.requestCount, read.capacity, read.requests)) << c.name;
        // Where they all fit, their count is the whole count: the file is
        // not read again (the one move to its start is the first reading's).
        Items requested = testing_support::referenceFor(read.requestCount, read.capacity, read.requests).requests;
        std::sort(requested.begin(), requested.end());
        const bool allFit = std::unique(requested.begin(), requested.end()) - requested.begin() <= c.slots;
        EXPECT_TRUE(!allFit || host.callCount(testing_support::HostCall::Seek) == 1) << c.name << ", read again";
    }
}

namespace {

// A host that empties the request file's name, or puts another file under
// it, whenever the count moves back to the start of the file it has open.
struct SwappingHost {
    static inline platform::Calls real{};
    static inline bool replace = false;
    static inline int rewinds = 0;

    explicit SwappingHost(bool replaceIt)
    {
        real = platform::calls;
        replace = replaceIt;
        rewinds = 0;
        platform::calls.seekToStart = [](platform::Handle handle) {
            ++rewinds;
            std::filesystem::remove("rudeziv.in");
            if (replace)
                testing_support::writeBytes("rudeziv.in", "5 1\n1 2 3 4 5\n");
            return real.seekToStart(handle);
        };
    }
    SwappingHost(const SwappingHost&) = delete;
    SwappingHost& operator=(const SwappingHost&) = delete;
    ~SwappingHost() { platform::calls = real; }
};

} // namespace

// Where more distinct items come than there are slots, the count reads the
// file a second time: the same open file, not whatever its name names by
// then. Here the name is emptied of its file, or given another, each time
// the count moves back to the file's start (a file of five requests that
// would give 5, or none that would give 0).
TEST(Plan, TheSecondReadIsOfTheFileTheFirstOneRead)
{
    testing_support::ScratchFolder folder;
    Items items(20000);
    for (std::size_t at = 0; at < items.size(); ++at)
        items[at] = static_cast<std::int32_t>(at % 1000);
    items.back() = 5000;
    std::string text = std::to_string(items.size()) + " 1000\n";
    for (const std::int32_t item : items)
        text += std::to_string(item) + " ";
    const std::int32_t expected = linearScanMisses(static_cast<std::int32_t>(items.size()), 1000, items);
    ASSERT_EQ(expected, 1001);
    for (const bool replace : {false, true}) {
        testing_support::writeBytes("rudeziv.in", text);
        const SwappingHost host(replace);
        planner::resetTables();
        planner::countRequests();
        EXPECT_EQ(planner::misses, expected) << (replace ? "replaced" : "removed");
        EXPECT_GE(SwappingHost::rewinds, 1) << "the file was never read again";
    }
}

// The ring between the reading thread and the counting one, with each side
// in turn the slower, so that the reader waits for room as well as the
// counter for a batch: every batch arrives once, in order, whole and with
// its count; a counter that stops wakes a reader that waits for room; a
// reader that fails hands over the batches before its failure, then the
// failure.
TEST(BatchRing, HandsEveryBatchOverInOrderWhicheverSideWaits)
{
    using planner::BatchRing;
    const struct {
        const char* name;
        std::uint32_t batches;
        bool slowReader;
        bool slowCounter;
        std::uint32_t counterStopsAt; // the batch the counter stops at, or batches
        std::uint32_t readerFailsAt;  // the batch the reader fails at, or batches
    } cases[] = {
        {"the counter waits", 24, true, false, 24, 24},
        {"the reader waits for room", 24, false, true, 24, 24},
        {"the counter stops while the reader waits for room", 24, false, true, 9, 24},
        {"the counter stops at the first batch", 24, false, false, 0, 24},
        {"the reader fails while the counter waits", 24, true, false, 24, 13},
        {"the reader fails at once", 24, false, false, 24, 0},
    };
    // Each batch's count differs, and each item tells its batch and place.
    const auto countOf = [](std::size_t batch) { return BatchRing::batchItems - batch % 5 * 1000; };
    const auto itemOf = [](std::size_t batch, std::size_t at) {
        return static_cast<std::int32_t>(batch * 100000 + at);
    };
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    for (const auto& c : cases) {
        BatchRing ring;
        std::uint32_t handedOver = 0;
        std::thread reader([&] {
            for (; handedOver < c.batches; ++handedOver) {
                if (handedOver == c.readerFailsAt) {
                    ring.finish(std::make_exception_ptr(std::bad_alloc()));
                    return;
                }
                std::int32_t* const batch = ring.batchToFill();
                if (batch == nullptr)
                    break;
                for (std::size_t at = 0; at < countOf(handedOver); ++at)
                    batch[at] = itemOf(handedOver, at);
                if (c.slowReader)
                    pause();
                ring.handOver(countOf(handedOver));
            }
            ring.finish();
        });
        // The counter stops as the count does: with a batch taken and not
        // given back.
        std::uint32_t taken = 0;
        bool intact = true;
        const std::int32_t* batch = nullptr;
        std::size_t count = 0;
        while (ring.takeBatch(batch, count)) {
            intact = count == countOf(taken);
            for (std::size_t at = 0; intact && at < count; ++at)
                intact = batch[at] == itemOf(taken, at);
            if (!intact || taken == c.counterStopsAt)
                break;
            if (c.slowCounter)
                pause();
            ring.giveBack();
            ++taken;
        }
        ring.abandon();
        reader.join();
        EXPECT_TRUE(intact) << c.name << ", batch " << taken;
        EXPECT_EQ(taken, std::min(c.counterStopsAt, c.readerFailsAt)) << c.name;
        EXPECT_EQ(ring.failure != nullptr, c.readerFailsAt < c.batches) << c.name;
        EXPECT_LE(handedOver, taken + BatchRing::slotCount) << c.name;
    }
}
