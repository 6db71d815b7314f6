// How rudeziv counts a request file: the one place that chooses, and the
// map of every way a file can be counted.
//
//   way                     taken when                     done by
//   ---------------------   ----------------------------   --------------------------------------
//   no slots                K <= 0                         countFile: every request misses, and
//                                                          nothing past N and K is read
//   shared count            three processors or more, a    parallel_count.cpp: blocks of the file,
//                           regular file of 512 KiB of     cut at white space (readRequestBlock),
//                           items or more, N > 0; then     read by helper threads; linked by one
//                           the ways below, on blocks      of them (items 0 to 65535 first) or,
//                                                          for wide items, by each helper for the
//                                                          items of its share; counted in order
//                                                          on this thread
//   room for every item     the file can be read again,    distinct_count.cpp: each item misses
//                           its first batch of items are   once; the file is read again (by
//                           all from 0 to 65535, and its   rereadRequests) for the count on
//                           distinct items fit in K slots  tracks if they come to more than K
//   count on tracks         any other file                 readRequests (read_requests.cpp),
//                                                          buildNextUse (next_use.cpp),
//                                                          countMisses (track_count.cpp), a
//                                                          batch at a time
//     few tracks            K - 1 <= 32                    few_tracks.cpp: a sorted array of
//                                                          ends, in SSE2 registers
//     many tracks           K - 1 > 32                     end_tree.h: a bitset tree of ends
//     items 0 to 65535      each item of the batch         previous_requests.h: a plain table
//     other items           each item of the batch         previous_requests.h: a hash table
//   reading thread          read in order, 2^18 items or   read_ahead.cpp: the reading and the
//                           more left, two processors      links on a thread of their own
//
// Why each way is there (bench/run-rudeziv, release build, whole runs in
// turns, medians; AMD EPYC with AVX-512, 15 cores; SSE2 code but for the
// shared count's figures, taken with the AVX2 reading):
//
//   room for every item     2.1x faster than the count on tracks on
//                           10^7 requests over items 0 to 99, K = 1000
//                           (25 ms against 54 ms)
//   few tracks              1.15x faster than the bitset tree on 10^7
//                           requests over items 0 to 99, K = 10
//                           (32 ms against 37 ms)
//   items 0 to 65535        1.45x to 1.63x faster than the hash table for
//                           every item, on 10^7 requests over items 0 to
//                           999, K = 900, and over 0 to 99, K = 10
//                           (33 and 30 ms against 48 and 49 ms)
//   reading thread          1.57x to 1.71x faster than reading and counting
//                           on one thread, on the same files with two
//                           processors (30 and 33 ms against 47 and 57 ms)
//   shared count            2.4x faster than the reading thread on 10^7
//                           requests over 10^6 random 32-bit items, K = 10,
//                           with four processors (57 ms against 138 ms);
//                           over items 0 to 99 about as fast (34 against
//                           35 ms): there the count itself is the slowest
//                           step, on one thread either way. With two
//                           processors the reading thread is faster, 1.15x
//                           to 1.8x (on 10^7 requests over random 32-bit
//                           items, K = 10, and over items 0 to 999, K =
//                           900: 112 against 129 ms, 36 against 64 ms)
//
// The count on tracks gives the fewest misses for any file, the same count
// as Belady's farthest-next-use rule; the count of the distinct items, only
// while they fit. An earlier count by Belady's rule itself (a table of next
// uses built backwards, then played on a tree of positions) was dropped:
// on files of wide items the count on tracks took 0.53 to 0.77 of its time
// and half its memory (10^7 requests over 10^6 and 10^3 random 32-bit
// items, K = 10, 1000 and 100000).
#include <algorithm>
#include <cstdint>
#include <new>

#include "distinct_count.h"
#include "host_policy.h"
#include "parallel_count.h"
#include "plan.h"
#include "next_use.h"
#include "planner.h"
#include "read_ahead.h"
#include "read_requests.h"
#include "track_count.h"

namespace planner {
namespace {

constexpr std::size_t firstBatchSize = 4096;
// The first batch, in static storage rather than on a stack that a small
// limit leaves short.
std::int32_t firstBatch[firstBatchSize];

// From this many items left on, the rest is read ahead on a thread of its
// own while it is counted: a request takes a few nanoseconds to read and a
// few to count, and the two then take the time of the slower one. Below it,
// starting the thread would cost more than it saves.
constexpr std::uint32_t readAheadFrom = std::uint32_t{1} << 18;

// The count is shared out where the file's items take this many bytes or
// more, a helper for each so many of them, and no more than eight: the
// links and the count each keep a thread busy, which the reading of eight
// keeps fed.
constexpr std::uint64_t sharedFrom = std::uint64_t{1} << 19;
// And where three processors or more run it: on two, a lone helper that
// reads and links every block while the counting thread waits on it block
// by block is slower than the reading thread, which hands over batches of
// a few thousand items.
constexpr unsigned sharedOnProcessors = 3;
constexpr std::uint64_t bytesPerReader = std::uint64_t{1} << 19;
constexpr std::uint64_t mostReaders = 8;

// The processors the process may run on, asked once: reading the control
// groups' quotas takes a tenth of a millisecond.
unsigned processorsGiven()
{
    static const unsigned given = platform::processorsAvailable();
    return given;
}

// Whether the rest of a file read in order is read on a thread of its own:
// where it is long, and a second processor runs that thread.
bool readingThreadFor(std::uint32_t left)
{
    return left >= readAheadFrom && (!sharing.automatic || processorsGiven() >= 2);
}

bool allFromZeroTo65535(const std::int32_t* items, std::size_t count)
{
    return std::all_of(items, items + count,
                       [](std::int32_t item) { return static_cast<std::uint32_t>(item) < std::uint32_t{1} << 16; });
}

// The batches of the count of distinct items need no making ready.
void asRead(std::int32_t*, std::size_t) {}

bool countOnTracks(const std::int32_t* fits, std::size_t count)
{
    countMisses(fits, count);
    return true;
}

// The count on tracks of the file's items, the first batch already read.
// The requests the file claims but does not hold are all for item 0: the
// first of them is played, and every later one repeats it and hits.
void countAllOnTracks(RequestFile& in, std::int32_t* first, std::size_t got, std::uint32_t left)
{
    // A pipe has no size: its table of wide items starts small.
    std::uint64_t fileBytes = 0;
    const std::uint64_t itemBytes =
        in.opened && platform::sizeOf(in.handle, fileBytes) ? fileBytes - std::min(bytesTaken(in), fileBytes) : 0;
    startLinkingRequests(wideItemsAtMost(itemBytes, static_cast<std::uint64_t>(std::max(requestCount, 0))));
    startCountingMisses();
    buildNextUse(first, got);
    countMisses(first, got);
    (void)countBatches(in, left, buildNextUse, countOnTracks, readingThreadFor(left));
    if (static_cast<std::int64_t>(requestsLinked()) < requestCount) {
        std::int32_t itemZero = 0;
        buildNextUse(&itemZero, 1);
        countMisses(&itemZero, 1);
    }
    const TrackCount played = finishCountingMisses();
    const NextUseLinks links = finishLinkingRequests();
    misses = static_cast<std::int32_t>(std::int64_t{links.linked} - played.hits - links.repeats);
}

// Whether the first items of the file (the first batch) are all from 0 to
// 65535 and their distinct items fit in the slots.
bool firstItemsFit(const std::int32_t* items, std::size_t count)
{
    return count > 0 && allFromZeroTo65535(items, count) && distinctItemsFit(items, count);
}

// How many readers the count of a file of `bytes` bytes of items takes on
// several processors, 0 for none: one fewer than the processors (the
// counting thread is one of them), and no more than the file can keep busy.
unsigned readersFor(std::uint64_t bytes)
{
    if (!sharing.automatic)
        return sharing.readers;
    const unsigned processors = processorsGiven();
    if (processors < sharedOnProcessors || bytes < sharedFrom)
        return 0;
    const std::uint64_t fileCanUse = bytes / bytesPerReader + 1;
    return static_cast<unsigned>(std::min<std::uint64_t>({processors - 1, fileCanUse, mostReaders}));
}

// The count on several processors, where the file is a regular one long
// enough to be shared out; false where it was not made (the file cannot be
// read from places, or the system gave too few threads). `fit` is false
// where the distinct items, counted first, came to more than the slots.
bool countShared(RequestFile& in, bool distinctFirst, bool& fit)
{
    std::uint64_t fileBytes = 0;
    if (!in.opened || in.failed || requestCount <= 0 || !platform::sizeOf(in.handle, fileBytes))
        return false;
    const std::uint64_t itemsStart = bytesTaken(in);
    const unsigned readers = readersFor(fileBytes > itemsStart ? fileBytes - itemsStart : 0);
    if (readers == 0)
        return false;
    // The first batch is only looked at, from a copy of the stream: the
    // blocks read it again. Where its items are wide, the links are shared
    // out among the helpers.
    RequestFile lookAhead = in;
    const auto left = static_cast<std::uint32_t>(std::max(requestCount, 0));
    const std::size_t got = readRequestItems(lookAhead, firstBatch, std::min<std::size_t>(left, firstBatchSize));
    const BlockSharing blocks{readers, sharing.blockBytes, !allFromZeroTo65535(firstBatch, got)};
    if (distinctFirst && firstItemsFit(firstBatch, got)) {
        const BlockCountEnd end = countInBlocks(in, itemsStart, fileBytes, blocks, BlockCount::DistinctItems);
        if (end != BlockCountEnd::NoThreads) {
            fit = end == BlockCountEnd::Counted;
            return true;
        }
    }
    return countInBlocks(in, itemsStart, fileBytes, blocks, BlockCount::OnTracks) != BlockCountEnd::NoThreads;
}

// countShared, where the memory its helpers take (their tables, their
// blocks, their stacks) can be had; false where it cannot: the count is
// then made in order, in less room.
bool countSharedWithinMemory(RequestFile& in, bool distinctFirst, bool& fit)
{
    try {
        return countShared(in, distinctFirst, fit);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Counts the file that `in` has open, N and K read; with `distinctFirst`,
// only the distinct items while they all fit, if the first ones do.
// Returns false when they came to more than the slots: the count is then
// still to be made, from the start.
bool countFile(RequestFile& in, bool distinctFirst)
{
    // Without slots every request misses, whatever the items are.
    if (capacity <= 0) {
        misses = std::max(requestCount, 0);
        return true;
    }
    bool fit = true;
    if (countSharedWithinMemory(in, distinctFirst, fit))
        return fit;
    // The first batch decides how the file is counted.
    auto left = static_cast<std::uint32_t>(std::max(requestCount, 0));
    const std::size_t got = readRequestItems(in, firstBatch, std::min<std::size_t>(left, firstBatchSize));
    left -= static_cast<std::uint32_t>(got);
    if (distinctFirst && got > 0 && allFromZeroTo65535(firstBatch, got)) {
        startCountingDistinct();
        if (countDistinctWhileTheyFit(firstBatch, got)) {
            const bool fit = countBatches(in, left, asRead, countDistinctWhileTheyFit, readingThreadFor(left));
            return finishCountingDistinct() && fit;
        }
        (void)finishCountingDistinct(); // the first batch alone is more than the slots
    }
    countAllOnTracks(in, firstBatch, got, left);
    return true;
}

} // namespace

CountSharing sharing;

void countRequests()
{
    RequestFile in;
    readRequests(in);
    // Closed however the count ends (it may run out of memory).
    struct Closer {
        RequestFile& file;
        ~Closer() { closeRequests(file); }
    } closer{in};
    if (!countFile(in, canBeReadAgain(in))) {
        rereadRequests(in);
        (void)countFile(in, false);
    }
}

} // namespace planner
