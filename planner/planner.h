// The cache-miss planner behind rudeziv: program-wide tables and the steps
// that meet only in them. The entry reads the requests, counts the misses
// and writes them, once each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "large_table.h"

namespace planner {

// "rudeziv.in" is read in blocks of up to this many bytes, each as much as
// one read of the system gives.
constexpr std::size_t requestBlockSize = std::size_t{1} << 20;

// N, the number of requests the file claims. Positions from the number of
// items actually read up to N-1 are requests for item 0; they are counted
// without being stored.
extern std::int32_t requestCount;
// K, the number of cache slots; zero or negative admits nothing.
extern std::int32_t capacity;
// A table of one entry per item read. Each entry takes as few bytes as all
// the values in the table allow: one, two or four. A file of small items
// thus takes a quarter of the memory, which for a long file is most of the
// time it takes.
struct RequestTable {
    unsigned width = 1;
    LargeTable<std::int8_t> oneByte;
    LargeTable<std::int16_t> twoBytes;
    LargeTable<std::int32_t> fourBytes;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    void clear();
    void reserve(std::size_t count);
    // Appends values, first widening every entry if one of them needs it.
    void append(const std::int32_t* values, std::size_t count);
    void assign(const std::vector<std::int32_t>& values);
    std::vector<std::int32_t> values() const;

    // Calls `use` with the table of the entries' width.
    template <typename Use>
    decltype(auto) visit(Use&& use)
    {
        return visitTable(*this, use);
    }
    template <typename Use>
    decltype(auto) visit(Use&& use) const
    {
        return visitTable(*this, use);
    }

private:
    template <typename Table, typename Use>
    static decltype(auto) visitTable(Table& table, Use& use)
    {
        if (table.width == 1)
            return use(table.oneByte);
        if (table.width == 2)
            return use(table.twoBytes);
        return use(table.fourBytes);
    }
};

// The items read, in request order. Its size is the count of items the file
// really holds (never more than requestCount). buildNextUse consumes it.
extern RequestTable requests;
// For each item read, how far ahead the next request for the same item
// lies, held unsigned in the entry's width: the next use of position p is p
// plus its entry, where "none" is
// requestCount. An entry of 0 stands for a distance too long for the
// entries' width, which is found in distantNextUses instead.
extern RequestTable nextUse;
// The next uses too far ahead for their entries, as positions, the last
// position's first: the count takes them from the back.
extern LargeTable<std::int32_t> distantNextUses;
// How many different items there are among the requests, those the file
// claims but does not hold included (buildNextUse counts them, or
// countFewestMisses for small items).
extern std::int64_t distinctItems;
// The next use of every item read, as positions (for tests).
std::vector<std::int32_t> nextUsePositions();
// The result: how many requests found their item outside the cache.
extern std::int32_t misses;
// 0 when the result file was written in full, otherwise the host's error
// code.
extern int resultWriteError;

// Reads "rudeziv.in" into requestCount, capacity and requests. Unreadable
// or malformed input is never reported: values that cannot be read stay 0.
void readRequests();
// Fills nextUse from requestCount and requests, turning the one table into
// the other in place: an item is not needed once its next use is known.
void buildNextUse();

// The hashes of the sketch that sizes buildNextUse's table of wide items:
// the items it looks at are those whose product with `sampling` has its top
// three bits clear, and `registers` is the multiplier of its own hash.
// Both are drawn anew for every run.
struct SketchHashes {
    std::uint32_t sampling;
    std::uint64_t registers;
};
SketchHashes drawSketchHashes();
// About how many different items `items` holds: the sketch's estimate, with
// its error of a few per cent.
double estimateDistinctItems(const std::int32_t* items, std::size_t count, SketchHashes hashes);
// The bits of the bucket count that buildNextUse's table starts with for
// `count` wide items: the sketch's estimate of the different items, but
// never more than the items read (and item 0 of a tail not held) can fill.
unsigned firstTableBits(const std::int32_t* items, std::size_t count, SketchHashes hashes);
// Plays the requests through the cache under farthest-next-use replacement
// and leaves the miss count in misses. Needs nextUse and distinctItems.
void countMisses();
// Leaves in misses the count for the requests read, building next uses
// only when they are needed: with no slots every request misses, and with
// room for every item none is ever evicted, so each misses once, at its
// first request. Items of one or two bytes are counted at a glance each
// (into distinctItems); wider ones are counted with their next uses.
void countFewestMisses();
// The count played forwards while the requests are read (track_count.cpp),
// which needs neither the table of requests nor their next uses.
// startForwardCount needs requestCount and a capacity of at least 1;
// countForward takes the next items in request order; finishForwardCount
// plays the requests the file claims but does not hold and leaves the
// result in misses. countForward is two steps, which may run on two
// threads, one after the other on each batch: lookUpFits turns the next
// items, in place, into the latest end a track may have to keep each
// request's item cached since its previous request (that position plus
// one; 0 where the request asks for no track: a first request, or a repeat
// of the one just before, which hits without one), and playFits plays
// those, in the same order.
void startForwardCount();
void countForward(const std::int32_t* items, std::size_t count);
void lookUpFits(std::int32_t* items, std::size_t count);
void playFits(const std::int32_t* fits, std::size_t count);
void finishForwardCount();
// With a slot for every item no item is ever evicted, and each misses once:
// while that holds, counting the distinct items is the whole count.
// countDistinctWhileTheyFit takes the next items in request order and
// says whether they still fit; finishCountingDistinct adds item 0 of the
// requests the file claims but does not hold and, if all fit, leaves the
// result in misses.
void startCountingDistinct();
bool countDistinctWhileTheyFit(const std::int32_t* items, std::size_t count);
bool finishCountingDistinct();
// Reads "rudeziv.in" and leaves its count in misses. A file whose first
// items are all from 0 to 65535 is counted forwards as it is read; any other
// is read into requests and counted with its next uses
// (countFewestMisses), which is faster for wide items. Where the first
// items leave room to spare and the file can be read again, only the
// distinct items are counted first, and the file is read again from the
// start only if they come to more than the slots.
void readAndCountRequests();

// Writes misses and CR LF to "rudeziv.out"; records a failure in
// resultWriteError.
void writeMisses();

// Restores every table to its state at program start (for tests).
void resetTables();

} // namespace planner
