// The batches of items, read on the counting thread, or ahead of it on a
// thread of its own that hands them over through a BatchRing (a bounded
// buffer of single producer and single consumer).
#include "read_ahead.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "batch_ring.h"
#include "host_policy.h"

namespace planner {
namespace {

constexpr std::size_t batchSize = 4096;
// The batches read on the counting thread, in static storage rather than on
// the stack, which a small stack limit leaves a program short of.
std::int32_t countingThreadBatch[batchSize];

bool countOnThisThread(RequestFile& in, std::uint32_t left, PrepareBatch prepare, CountBatch count)
{
    while (left > 0) {
        const std::size_t got = readRequestItems(in, countingThreadBatch, std::min<std::size_t>(left, batchSize));
        if (got == 0)
            return true;
        prepare(countingThreadBatch, got);
        if (!count(countingThreadBatch, got))
            return false;
        left -= static_cast<std::uint32_t>(got);
    }
    return true;
}

// The reading thread's loop: fills the ring's batches, each one made ready
// by `prepare` before it is handed over, until `left` items are read, the
// items end or the counter stops. What `prepare` throws ends the loop and
// goes to the counter through the ring.
void readAhead(RequestFile& in, std::uint32_t left, BatchRing& ring, PrepareBatch prepare)
{
    while (left > 0 && !in.failed) {
        std::int32_t* const batch = ring.batchToFill();
        if (batch == nullptr)
            break;
        std::size_t count = 0;
        while (count < BatchRing::batchItems && left > 0) {
            const std::size_t got = readRequestItems(
                in, batch + count, std::min<std::size_t>({left, batchSize, BatchRing::batchItems - count}));
            if (got == 0)
                break;
            count += got;
            left -= static_cast<std::uint32_t>(got);
        }
        try {
            prepare(batch, count);
        } catch (...) {
            ring.finish(std::current_exception());
            return;
        }
        ring.handOver(count);
    }
    ring.finish();
}

// What the reading thread is started with.
struct ReaderStart {
    RequestFile& in;
    std::uint32_t left;
    BatchRing& ring;
    PrepareBatch prepare;
};

void runReader(void* start)
{
    const ReaderStart& reader = *static_cast<const ReaderStart*>(start);
    readAhead(reader.in, reader.left, reader.ring, reader.prepare);
}

// The reading thread needs little stack: the reader's loops and the
// hash table's growth, which copies from table to table.
constexpr std::size_t readerStackBytes = std::size_t{256} << 10;

// However the count ends (it may run out of memory), the reader is stopped
// and joined first.
struct ReaderJoiner {
    BatchRing& ring;
    platform::ThreadHandle reader;
    ReaderJoiner(BatchRing& ringOfReader, platform::ThreadHandle started) : ring(ringOfReader), reader(started) {}
    ReaderJoiner(const ReaderJoiner&) = delete;
    ReaderJoiner& operator=(const ReaderJoiner&) = delete;
    ~ReaderJoiner()
    {
        ring.abandon();
        platform::joinThread(reader);
    }
};

} // namespace

bool countBatches(RequestFile& in, std::uint32_t left, PrepareBatch prepare, CountBatch count, bool readAhead)
{
    if (!readAhead)
        return countOnThisThread(in, left, prepare, count);
    // The ring's batches only speed the count up: where their room cannot
    // be had, the count goes on without them, in the room the items need.
    std::unique_ptr<BatchRing> made;
    try {
        made = std::make_unique<BatchRing>();
    } catch (const std::bad_alloc&) {
        return countOnThisThread(in, left, prepare, count);
    }
    BatchRing& ring = *made;
    ReaderStart start{in, left, ring, prepare};
    platform::ThreadStart thread{runReader, &start, readerStackBytes};
    platform::ThreadHandle reader{};
    if (!platform::startThread(thread, reader))
        return countOnThisThread(in, left, prepare, count);
    const ReaderJoiner joiner{ring, reader};
    const std::int32_t* batch = nullptr;
    std::size_t size = 0;
    while (ring.takeBatch(batch, size)) {
        // A count that stops needs no more of the file, nor to know why the
        // reader might have stopped too.
        if (!count(batch, size))
            return false;
        ring.giveBack();
    }
    if (ring.failure)
        std::rethrow_exception(ring.failure);
    return true;
}

} // namespace planner
