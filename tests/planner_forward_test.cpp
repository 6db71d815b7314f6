// The count played forwards as the requests are read, held to the original
// linear scan: on random sequences of every shape, through both kinds of
// tracks, with the SSE2 play held to its portable twin, and on whole files
// read in pieces of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>

#include "batch_ring.h"
#include "fault_host.h"
#include "few_tracks.h"
#include "fit_masks.h"
#include "planner.h"
#include "planner_reference.h"
#include "room_host.h"
#include "scratch_folder.h"

namespace {

using Items = std::vector<std::int32_t>;

std::int32_t linearScanMisses(std::int32_t claimed, std::int32_t slots, const Items& read)
{
    reference::PlannerTables t;
    t.requestCount = claimed;
    t.capacity = slots;
    t.requests = read;
    t.requests.resize(static_cast<std::size_t>(std::max(claimed, 0)), 0);
    reference::buildNextUse(t);
    reference::countMisses(t);
    return t.misses;
}

// The forward count of `read` (the file claiming `claimed` requests), fed in
// batches of random lengths.
std::int32_t forwardMisses(std::mt19937& random, std::int32_t claimed, std::int32_t slots, const Items& read)
{
    planner::resetTables();
    planner::requestCount = claimed;
    planner::capacity = slots;
    planner::startForwardCount();
    for (std::size_t from = 0; from < read.size();) {
        const std::size_t count = std::min<std::size_t>(read.size() - from, 1 + random() % 700);
        planner::countForward(read.data() + from, count);
        from += count;
    }
    planner::finishForwardCount();
    return planner::misses;
}

// Items from `distinct` values: from 0 up, or some of them (`wideShare` in
// eight) anywhere in 32 bits, negative ones and those past 65535 included.
Items randomItems(std::mt19937& random, std::size_t length, std::uint32_t distinct, unsigned wideShare)
{
    Items values(distinct);
    for (std::uint32_t k = 0; k < distinct; ++k)
        values[k] = random() % 8 < wideShare ? static_cast<std::int32_t>(random()) : static_cast<std::int32_t>(k);
    Items items(length);
    for (std::int32_t& item : items) {
        // Some runs of one item, so that repeats (which need no track) come.
        item = random() % 6 == 0 && &item != items.data() ? (&item)[-1] : values[random() % distinct];
    }
    return items;
}

// Slots on both sides of the few tracks' limit and far above it, over
// items few and many, narrow and wide, with files that hold fewer items
// than they claim.
TEST(ForwardCount, MatchesTheLinearScanOnRandomSequences)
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
            ASSERT_EQ(forwardMisses(random, claimed, slots, read), linearScanMisses(claimed, slots, read))
                << slots << " slots, round " << round;
        }
    }
}

// Long runs over few slots: ends left far behind, in words of the end tree
// that other ends have left empty, and a tree grown many times.
TEST(ForwardCount, MatchesTheLinearScanOverLongRuns)
{
    std::mt19937 random(5);
    for (const std::int32_t slots : {2, 10, 34, 40, 300}) {
        for (const std::uint32_t distinct : {3u, 50u, 2000u}) {
            Items read(40000);
            for (std::int32_t& item : read)
                item = static_cast<std::int32_t>(random() % 7 == 0 ? random() % 5 : random() % distinct);
            ASSERT_EQ(forwardMisses(random, 40000, slots, read), linearScanMisses(40000, slots, read))
                << slots << " slots, " << distinct << " items";
        }
    }
}

// What lookUpFits makes of `items`, found here with a map: each request's
// previous position plus one, or 0 for a first request or a repeat of the
// one just before; `repeats` counts those.
Items fitsOf(const Items& items, std::int64_t& repeats)
{
    std::unordered_map<std::int32_t, std::int32_t> latest;
    Items fits(items.size());
    repeats = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const auto found = latest.find(items[at]);
        const bool repeat = at > 0 && items[at - 1] == items[at];
        repeats += repeat ? 1 : 0;
        fits[at] = found == latest.end() || repeat ? 0 : found->second + 1;
        latest[items[at]] = static_cast<std::int32_t>(at);
    }
    return fits;
}

// The few tracks' SSE2 play against the portable one, batch by batch: the
// same hits and the same ends after every batch; and the portable play
// against the linear scan.
TEST(ForwardCount, FewTracksSse2PlayMatchesThePortablePlay)
{
    std::mt19937 random(99);
    for (unsigned tracks = 0; tracks <= planner::mostFewTracks; ++tracks) {
        for (int round = 0; round < 6; ++round) {
            const Items items = randomItems(random, 2000, tracks + 2 + random() % 300, round % 3);
            std::int64_t repeats = 0;
            const Items fits = fitsOf(items, repeats);
            planner::FewTrackEnds portable;
            planner::startFewTracks(portable, tracks);
            std::int64_t portableHits = 0;
#if BATCHCOUNTERS_SSE2
            planner::FewTrackEnds sse2;
            planner::startFewTracks(sse2, tracks);
            std::int64_t sse2Hits = 0;
#endif
            for (std::uint32_t from = 0; from < items.size(); from += 250) {
                portableHits += planner::playFewTracksPortable(portable, fits.data() + from, 250, from);
#if BATCHCOUNTERS_SSE2
                sse2Hits += planner::playFewTracksSse2(sse2, fits.data() + from, 250, from);
                ASSERT_TRUE(std::equal(sse2.ends, sse2.ends + planner::mostFewTracks, portable.ends))
                    << tracks << " tracks, round " << round << ", from " << from;
                ASSERT_EQ(sse2Hits, portableHits) << tracks << " tracks, round " << round << ", from " << from;
#endif
            }
            const auto length = static_cast<std::int32_t>(items.size());
            EXPECT_EQ(length - portableHits - repeats,
                      linearScanMisses(length, static_cast<std::int32_t>(tracks + 1), items))
                << tracks << " tracks, round " << round;
        }
    }
}

// The mask of the requests that reach a least end, SSE2 against portable:
// every count up to a whole mask, the least end at the edges of the fits
// and of their range, fits equal to it, one below and one above.
TEST(ForwardCount, FitMasksMatchThePortableMasks)
{
    std::mt19937 random(17);
    for (const std::int32_t least : {1, 2, 999, 1000, 1001, INT32_MAX - 1, INT32_MAX}) {
        for (int round = 0; round < 20; ++round) {
            Items fits(planner::maskRequests);
            for (std::int32_t& fit : fits) {
                const std::int32_t edges[] = {0, 1, least - 1, least, least + (least < INT32_MAX ? 1 : 0), INT32_MAX};
                fit = random() % 2 == 0 ? edges[random() % std::size(edges)] : static_cast<std::int32_t>(random() >> 1);
            }
            for (std::size_t count = 0; count <= planner::maskRequests; ++count) {
                std::uint64_t expected = 0;
                for (std::size_t at = 0; at < count; ++at)
                    expected |= fits[at] >= least ? std::uint64_t{1} << at : 0;
                ASSERT_EQ(planner::fitMaskPortable(fits.data(), count, least), expected) << least << ", " << count;
#if BATCHCOUNTERS_SSE2
                ASSERT_EQ(planner::fitMaskSse2(fits.data(), count, least), expected) << least << ", " << count;
#endif
            }
        }
    }
}

// Whole files through rudeziv's reading and counting, read in pieces of
// every size: files whose items start narrow (counted forwards, even where
// wide ones come later) and files that start wide (counted with next uses)
// give the linear scan's count of what the byte-by-byte reader reads.
TEST(ForwardCount, ReadingAndCountingAFileGivesTheLinearScansCount)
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
        planner::readAndCountRequests();
        EXPECT_EQ(planner::misses, expected) << "round " << round;
    }
}

} // namespace

// A file long enough to be read ahead on another thread while it is
// counted: the same count whatever the reads' sizes, and a read that fails
// ends the file there, as the reader of a single thread does.
TEST(ForwardCount, ReadingAheadGivesTheCountOfWhatIsRead)
{
    testing_support::ScratchFolder folder;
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
            planner::readAndCountRequests();
            EXPECT_EQ(planner::misses, linearScanMisses(read.requestCount, read.capacity, read.requests))
                << slots << " slots, reads of " << c.readSize << ", read " << c.failingRead << " fails";
        }
    }
}

// The items are looked up on the reading thread, where a table may need
// more memory than the system gives: the count then fails as it does on a
// single thread, and the reader is stopped. A file that starts narrow, then
// brings 200,000 wide items, whose table needs large room.
TEST(ForwardCount, ReadingAheadOutOfMemoryFailsTheCount)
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
    std::mt19937 random(8);
    for (const bool refuse : {false, true}) {
        const testing_support::RoomHost host(refuse);
        planner::resetTables();
        if (refuse) {
            EXPECT_THROW(planner::readAndCountRequests(), std::bad_alloc);
        } else {
            // Against the same items counted on one thread.
            planner::readAndCountRequests();
            const std::int32_t misses = planner::misses;
            EXPECT_EQ(misses, forwardMisses(random, count, 7, items));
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
// thread; the file holds fewer items than it claims on either count.
TEST(ForwardCount, DistinctItemsFirstGiveTheLinearScansCount)
{
    testing_support::ScratchFolder folder;
    constexpr std::size_t readAhead = 600000;
    const struct {
        const char* name;
        std::int32_t slots;
        std::uint32_t distinct;   // items drawn at random from `distinct` values
        std::int32_t lowest;      // the first of them
        std::size_t newItemAt;    // where item 70000 + distinct comes, or 0
        std::int32_t claimedMore; // requests claimed beyond those held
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
        planner::readAndCountRequests();
        EXPECT_EQ(planner::misses, linearScanMisses(read.requestCount, read.capacity, read.requests)) << c.name;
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
TEST(ForwardCount, TheSecondReadIsOfTheFileTheFirstOneRead)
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
        planner::readAndCountRequests();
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
