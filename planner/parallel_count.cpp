// The count on several processors. The file's items are cut into blocks of
// its bytes, which go round a ring of slots, and the program's steps run on
// them as a pipeline:
//
//   any thread:       takes the next block whose slot is free and reads its
//                     numbers into the slot (readRequestBlock: readRequests)
//   linking:          links each block's requests to the ones before them
//                     (buildNextUse), the blocks in order
//   the counting one: takes the blocks in order once they are linked and
//                     counts them (countMisses), or, for a count of the
//                     distinct items, counts those; then frees the slots
//
// The links are made by one thread where the items are small (a lookup in
// a plain table takes a nanosecond or two); for wide items, whose lookups in
// a hash table each wait on memory, every thread but the counting one owns
// a share of the items, by a hash of the item, links its share of each
// block into a range of the slot of its own, and the counting thread puts
// the links back in request order. A request's position is its place in
// its block plus the items of the blocks before, which each thread adds up
// as it takes the blocks in order. The first block that ends the text (the
// end of the file or a 0x1A, a failed read, a byte that is no number), or
// that holds the N-th item, is the last one counted; the blocks read beyond
// it are not. The threads wait for one another by spinning on the slots'
// marks, reading blocks while they wait (a block takes tens of
// microseconds, less than putting a thread to sleep and waking it).
#include "parallel_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "distinct_count.h"
#include "host_policy.h"
#include "large_tables.h"
#include "next_use.h"
#include "planner.h"
#include "spin_wait.h"
#include "track_count.h"

namespace planner {
namespace {

// The ranges of the owners' links in a slot are whole cache lines apart, so
// that no two owners write to one line.
constexpr std::size_t rangeAlignment = 16;

// A block of the file on its way through the count. Its buffers lie in
// the count's room.
struct Slot {
    RequestBlockBuffer* text = nullptr;
    std::int32_t* items = nullptr;
    RequestBlock read;
    // With shared links: each item's owner, where each owner's range of
    // links begins and how many of the block's items it owns, and the
    // ranges, which hold the places of the owner's items in the block, in
    // order, until the owner turns them into their links.
    std::uint8_t* owners = nullptr;
    std::vector<std::size_t> rangeStarts;
    std::vector<std::size_t> ownedCounts;
    std::int32_t* ownedLinks = nullptr;
    std::atomic<std::uint64_t> readBlock{0}; // its block plus one once read; 0 while free or being read
    std::atomic<std::uint64_t> linked{0};    // with one linker: its block plus one once linked
    std::atomic<unsigned> doneBy{0};         // with shared links: the owners done with it
};

struct Count {
    Count(const RequestFile& file, std::uint64_t start, std::uint64_t bytes, const BlockSharing& shared)
        : in(file), itemsStart(start), fileBytes(bytes), sharing(shared),
          blocks(bytes > start ? (bytes - start + shared.blockBytes - 1) / shared.blockBytes : 0)
    {
    }

    const RequestFile& in;
    std::uint64_t itemsStart;
    std::uint64_t fileBytes;
    BlockSharing sharing;
    std::uint64_t blocks;
    SharedLinks* links = nullptr;
    std::uint64_t wideItems = 0; // for the first size of the links' table
    // The slots' buffers, taken from the system in one piece and given back
    // whole, so that the heap keeps nothing of them.
    FixedTable<std::uint8_t> room{0, platform::RoomUse::InOrder};
    std::vector<std::unique_ptr<Slot>> slots;
    std::atomic<std::uint64_t> nextToRead{0};
    std::atomic<std::uint64_t> counted{0}; // blocks the counting thread is done with
    std::atomic<bool> stop{false};
    std::mutex failureGuard;
    std::exception_ptr failure;
    // Threads that found nothing to do for a while sleep until a mark
    // changes.
    std::mutex sleepGuard;
    std::condition_variable marked;
    std::atomic<unsigned> sleepers{0};
};

// Wakes every thread that sleeps. Taking the lock first means that none is
// between its last look at the marks and its sleep, where it would miss
// the call.
void wakeAll(Count& count)
{
    {
        const std::lock_guard<std::mutex> held(count.sleepGuard);
    }
    count.marked.notify_all();
}

// Wakes the threads that sleep, if any, after a mark was set.
void wakeSleepers(Count& count)
{
    if (count.sleepers.load(std::memory_order_seq_cst) != 0)
        wakeAll(count);
}

// How a thread with nothing to do waits: it spins, at first by pauses of
// the processor (28 ns each on an AMD EPYC), then by yielding it (0.45 µs
// each in a virtual machine, a tenth of that on the machine itself), for a
// millisecond or two in all, before it sleeps. Waking a thread that sleeps
// took one to two milliseconds in a virtual machine, while every other
// thread waited on it for the block it was to link; and pausing for as
// long makes a virtual machine take the processor away (its pause-loop
// exit), which slowed counts of 10^6 requests twofold.
constexpr unsigned pausesBeforeYields = 256;
constexpr unsigned spinsBeforeSleep = 4096;

void spinAMoment(unsigned idle)
{
    if (idle < pausesBeforeYields)
        platform::pauseProcessor();
    else
        platform::calls.yieldProcessor();
}

Slot& slotOf(Count& count, std::uint64_t block) { return *count.slots[block % count.slots.size()]; }

// How many of a block's items count, the items before it `base`: none past
// the N-th.
std::size_t itemsTaken(const RequestBlock& read, std::uint64_t base)
{
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(read.items, static_cast<std::uint64_t>(requestCount) - base));
}

// Whether no block after this one counts.
bool endsTheCount(const Count& count, std::uint64_t block, const RequestBlock& read, std::uint64_t base)
{
    return read.last || base + read.items >= static_cast<std::uint64_t>(requestCount) || block + 1 >= count.blocks;
}

// Gives each item of a slot its owner, and each owner its range, holding
// the places of its items (a counting sort by owner): the reading thread
// does this, so that each owner finds its items without a pass over all
// of the block's.
void shareOut(const SharedLinks& links, Slot& slot)
{
    // In locals: a store through the owners' bytes may alias anything, and
    // would make the compiler load the slot's fields again at every item.
    const std::size_t owners = slot.ownedCounts.size();
    const std::size_t items = slot.read.items;
    const std::int32_t* const item = slot.items;
    std::uint8_t* const ownerOfItem = slot.owners;
    const OwnerHash hash = ownerHashOf(links);
    std::uint32_t counts[256] = {};
    for (std::size_t index = 0; index < items; ++index) {
        const std::uint8_t owner = ownerOf(hash, item[index]);
        ownerOfItem[index] = owner;
        ++counts[owner];
    }
    std::size_t next[256];
    std::size_t start = 0;
    for (std::size_t owner = 0; owner < owners; ++owner) {
        slot.ownedCounts[owner] = counts[owner];
        slot.rangeStarts[owner] = next[owner] = start;
        start += (counts[owner] + rangeAlignment - 1) / rangeAlignment * rangeAlignment;
    }
    slot.rangeStarts[owners] = start;
    std::int32_t* const places = slot.ownedLinks;
    for (std::size_t index = 0; index < items; ++index)
        places[next[ownerOfItem[index]]++] = static_cast<std::int32_t>(index);
}

// Takes the next block, if it lies before `before` and its slot is free,
// and reads it; false when there is none to take.
bool readOneBlock(Count& count, std::uint64_t before)
{
    std::uint64_t block = count.nextToRead.load(std::memory_order_relaxed);
    do {
        if (block >= std::min(before, count.blocks) ||
            block >= count.counted.load(std::memory_order_acquire) + count.slots.size() ||
            count.stop.load(std::memory_order_relaxed))
            return false;
    } while (!count.nextToRead.compare_exchange_weak(block, block + 1, std::memory_order_relaxed));
    Slot& slot = slotOf(count, block);
    const std::uint64_t from = count.itemsStart + block * count.sharing.blockBytes;
    const std::uint64_t to = std::min<std::uint64_t>(from + count.sharing.blockBytes, count.fileBytes);
    slot.read = readRequestBlock(count.in, from, to, *slot.text, slot.items);
    if (count.links != nullptr)
        shareOut(*count.links, slot);
    slot.readBlock.store(block + 1, std::memory_order_release);
    wakeSleepers(count);
    return true;
}

// Waits until `ready` holds, reading the blocks before `readsBefore`
// meanwhile; false when the count stops first. A wait mostly lasts
// microseconds, which it spins away; a thread that has found nothing to do
// for longer sleeps until a mark changes (or a millisecond passes, in case
// the mark it waits for changed just before it slept).
template <typename Ready>
bool waitUntil(Count& count, std::uint64_t readsBefore, Ready&& ready)
{
    for (unsigned idle = 0; !ready(); ++idle) {
        if (count.stop.load(std::memory_order_relaxed))
            return false;
        if (readOneBlock(count, readsBefore)) {
            idle = 0;
            continue;
        }
        if (idle < spinsBeforeSleep) {
            spinAMoment(idle);
            continue;
        }
        std::unique_lock<std::mutex> held(count.sleepGuard);
        count.sleepers.fetch_add(1, std::memory_order_seq_cst);
        if (!ready() && !count.stop.load(std::memory_order_relaxed))
            count.marked.wait_for(held, std::chrono::milliseconds(1));
        count.sleepers.fetch_sub(1, std::memory_order_seq_cst);
        idle = 0;
    }
    return true;
}

bool blockIsRead(const Slot& slot, std::uint64_t block)
{
    return slot.readBlock.load(std::memory_order_acquire) == block + 1;
}

void recordFailure(Count& count)
{
    const std::lock_guard<std::mutex> held(count.failureGuard);
    if (!count.failure)
        count.failure = std::current_exception();
    count.stop.store(true, std::memory_order_relaxed);
}

// A linking thread: each block's requests in turn (or the share `owner`
// owns of them), until the count needs no more.
void linkTheBlocks(Count& count, unsigned owner)
{
    if (count.links == nullptr)
        startLinkingRequests(count.wideItems);
    else
        prepareOwnedLinks(*count.links, owner);
    std::uint64_t base = 0;
    for (std::uint64_t block = 0; block < count.blocks; ++block) {
        Slot& slot = slotOf(count, block);
        if (!waitUntil(count, UINT64_MAX, [&] { return blockIsRead(slot, block); }))
            return;
        const std::size_t taken = itemsTaken(slot.read, base);
        if (count.links == nullptr) {
            buildNextUse(slot.items, taken);
        } else {
            std::int32_t* const range = slot.ownedLinks + slot.rangeStarts[owner];
            // None past the N-th: the places are in order.
            const std::size_t owned = static_cast<std::size_t>(
                std::lower_bound(range, range + slot.ownedCounts[owner], static_cast<std::int32_t>(taken)) - range);
            linkOwnedRequests(*count.links, owner, slot.items, range, owned, static_cast<std::uint32_t>(base));
        }
        const bool last = endsTheCount(count, block, slot.read, base);
        base += taken;
        if (count.links == nullptr)
            slot.linked.store(block + 1, std::memory_order_release);
        else
            slot.doneBy.fetch_add(1, std::memory_order_release);
        wakeSleepers(count);
        if (last)
            return;
    }
}

// The threads that only read blocks, until there are none left to read.
void readTheBlocks(Count& count)
{
    const auto allTaken = [&] { return count.nextToRead.load(std::memory_order_relaxed) >= count.blocks; };
    (void)waitUntil(count, UINT64_MAX, allTaken);
}

struct HelperStart {
    Count* count;
    bool links;
    unsigned owner;
};

void runThread(void* start)
{
    const HelperStart& thread = *static_cast<const HelperStart*>(start);
    try {
        if (thread.links)
            linkTheBlocks(*thread.count, thread.owner);
        else
            readTheBlocks(*thread.count);
    } catch (...) {
        recordFailure(*thread.count);
    }
}

constexpr std::size_t threadStackBytes = std::size_t{256} << 10;

// The threads besides the counting one, started with the count and stopped
// and joined however it ends.
struct Helpers {
    Count& count;
    std::vector<HelperStart> starts;
    std::vector<platform::ThreadStart> threadStarts;
    std::vector<platform::ThreadHandle> started;

    explicit Helpers(Count& shared)
        : count(shared), starts(shared.sharing.helpers), threadStarts(shared.sharing.helpers)
    {
        started.reserve(shared.sharing.helpers);
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers()
    {
        count.stop.store(true, std::memory_order_relaxed);
        wakeAll(count);
        for (const platform::ThreadHandle thread : started)
            platform::joinThread(thread);
    }
    // False where the system gives fewer threads than asked.
    bool start(BlockCount what)
    {
        for (unsigned helper = 0; helper < starts.size(); ++helper) {
            const bool links = what == BlockCount::OnTracks && (helper == 0 || count.links != nullptr);
            starts[helper] = {&count, links, helper};
            threadStarts[helper] = {runThread, &starts[helper], threadStackBytes};
            platform::ThreadHandle thread{};
            if (!platform::startThread(threadStarts[helper], thread))
                return false;
            started.push_back(thread);
        }
        return true;
    }
};

// Whether a block is ready to be counted, and its links in request order.
bool readyToCount(Count& count, Slot& slot, std::uint64_t block, BlockCount what)
{
    if (!blockIsRead(slot, block))
        return false;
    if (what == BlockCount::DistinctItems)
        return true;
    if (count.links == nullptr)
        return slot.linked.load(std::memory_order_acquire) == block + 1;
    return slot.doneBy.load(std::memory_order_acquire) == count.sharing.helpers;
}

// Puts the owners' links of a block back in request order, in the place of
// its items.
void gatherLinks(Slot& slot, std::size_t taken)
{
    std::size_t next[256];
    std::copy(slot.rangeStarts.begin(), slot.rangeStarts.end() - 1, next);
    for (std::size_t index = 0; index < taken; ++index)
        slot.items[index] = slot.ownedLinks[next[slot.owners[index]]++];
}

// The counting thread's part: the blocks in order. Returns the items
// counted; false in `fit` where the distinct items came to more than K.
std::uint64_t countTheBlocks(Count& count, BlockCount what, bool& fit)
{
    std::uint64_t base = 0;
    for (std::uint64_t block = 0; block < count.blocks; ++block) {
        Slot& slot = slotOf(count, block);
        // The counting thread is the slowest step: it reads no block ahead of
        // the one it counts next, which would hold the count up when that
        // one is ready, but only that one, where no other thread has
        // taken it yet.
        if (!waitUntil(count, block + 1, [&] { return readyToCount(count, slot, block, what); }))
            break;
        const std::size_t taken = itemsTaken(slot.read, base);
        if (what == BlockCount::DistinctItems) {
            fit = countDistinctWhileTheyFit(slot.items, taken);
        } else {
            if (count.links != nullptr)
                gatherLinks(slot, taken);
            countMisses(slot.items, taken);
        }
        const bool last = endsTheCount(count, block, slot.read, base);
        base += taken;
        slot.linked.store(0, std::memory_order_relaxed);
        slot.doneBy.store(0, std::memory_order_relaxed);
        slot.readBlock.store(0, std::memory_order_relaxed);
        count.counted.store(block + 1, std::memory_order_release);
        wakeSleepers(count);
        if (last || !fit)
            break;
    }
    return base;
}

// Makes the ring of slots, with room for a block's items and, with shared
// links, for the owners' ranges.
void makeSlots(Count& count, unsigned owners)
{
    const std::size_t room = mostItemsOfBlock(count.sharing.blockBytes);
    const auto aligned = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
    const std::size_t textBytes = aligned(sizeof(RequestBlockBuffer));
    const std::size_t itemBytes = aligned(room * sizeof(std::int32_t));
    const std::size_t ownerBytes = owners > 0 ? aligned(room) : 0;
    const std::size_t linkBytes =
        owners > 0 ? aligned((room + std::size_t{owners} * rangeAlignment) * sizeof(std::int32_t)) : 0;
    const std::size_t slotBytes = textBytes + itemBytes + ownerBytes + linkBytes;
    // A block for each helper to read, one for the linking thread and one
    // for the counting one, and one to spare.
    const std::size_t slots = count.sharing.helpers + 3;
    count.room = FixedTable<std::uint8_t>(slots * slotBytes, platform::RoomUse::InOrder);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        std::uint8_t* const start = count.room.entries + slot * slotBytes;
        auto made = std::make_unique<Slot>();
        made->text = new (start) RequestBlockBuffer;
        made->items = reinterpret_cast<std::int32_t*>(start + textBytes);
        if (owners > 0) {
            made->owners = start + textBytes + itemBytes;
            made->ownedLinks = reinterpret_cast<std::int32_t*>(start + textBytes + itemBytes + ownerBytes);
            made->rangeStarts.resize(owners + 1);
            made->ownedCounts.resize(owners);
        }
        count.slots.push_back(std::move(made));
    }
}

// The end of a count on tracks: the requests the file claims but does not
// hold are all for item 0, of which the first is played, and every later
// one repeats it and hits.
void finishOnTracks(Count& count, std::uint64_t linked)
{
    if (static_cast<std::int64_t>(linked) < requestCount) {
        std::int32_t itemZero = 0;
        if (count.links == nullptr)
            buildNextUse(&itemZero, 1);
        else
            itemZero = linkOwnedItemZero(*count.links, static_cast<std::uint32_t>(linked));
        countMisses(&itemZero, 1);
        ++linked;
    }
    const TrackCount played = finishCountingMisses();
    const NextUseLinks links = count.links == nullptr
                                   ? finishLinkingRequests()
                                   : finishOwnedLinks(*count.links, static_cast<std::uint32_t>(linked));
    misses = static_cast<std::int32_t>(std::int64_t{links.linked} - played.hits - links.repeats);
}

} // namespace

BlockCountEnd countInBlocks(const RequestFile& in, std::uint64_t itemsStart, std::uint64_t fileBytes,
                            const BlockSharing& sharing, BlockCount what)
{
    Count count(in, itemsStart, fileBytes, sharing);
    struct LinksOwned {
        Count& count;
        ~LinksOwned() { finishSharedLinks(count.links); }
    } owned{count};
    const bool shared = what == BlockCount::OnTracks && sharing.shareLinks;
    count.wideItems =
        wideItemsAtMost(fileBytes - std::min(itemsStart, fileBytes), static_cast<std::uint64_t>(requestCount));
    if (shared)
        count.links = startSharedLinks(sharing.helpers, count.wideItems);
    makeSlots(count, shared ? sharing.helpers : 0);
    bool fit = true;
    std::uint64_t counted = 0;
    {
        // The helpers start reading first; the linking threads make their
        // own tables, and this one makes the count's meanwhile.
        Helpers threads(count);
        if (!threads.start(what))
            return BlockCountEnd::NoThreads;
        if (what == BlockCount::OnTracks)
            startCountingMisses();
        else
            startCountingDistinct();
        counted = countTheBlocks(count, what, fit);
    }
    if (count.failure)
        std::rethrow_exception(count.failure);
    if (what == BlockCount::DistinctItems)
        return finishCountingDistinct() && fit ? BlockCountEnd::Counted : BlockCountEnd::TooManyDistinct;
    finishOnTracks(count, shared ? counted : requestsLinked());
    return BlockCountEnd::Counted;
}

} // namespace planner
