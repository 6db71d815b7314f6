// zaroru's sort and count.
//
// Algorithm, in its plain form (tests/listcount_reference.h transcribes it,
// and tests/listcount_test.cpp holds this file to it on random lists):
//
//     read entryCount and the entries, each its line cut after 25 bytes
//     exchange sort: for i < j, exchange entries i and j when i's is greater
//     displaced = the positions whose entry differs from the one read there
//
// Equal entries are the same bytes, so the ascending order is unique and
// any sort gives what the exchange sort gives. The fast form sorts numbers
// instead of entries: each key is an entry's first six bytes above its
// position, ordered by a radix sort on the top three bytes (a byte a pass)
// and by comparison below them; only keys with equal prefixes compare
// whole entries. The count compares keys first, entries only where the
// prefixes agree.
#include "listcount.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>
#include <utility>

#include "host_policy.h"

namespace listcount {

using textfiles::GuardPoint;

std::int16_t entryCount = 0;
std::int16_t displaced = 0;

textfiles::TextFile input;
textfiles::TextFile output;

namespace {

// Each place that checks for a failure, as the report names it.
constexpr GuardPoint inputOpened{0x0000, 0x0048};
constexpr GuardPoint outputOpened{0x0000, 0x0071};
constexpr GuardPoint countRead{0x0000, 0x0093};
constexpr GuardPoint entryRead{0x0000, 0x00D6};
constexpr GuardPoint countWritten{0x0000, 0x01C4};
constexpr GuardPoint inputClosed{0x0000, 0x01DB};
constexpr GuardPoint outputClosed{0x0000, 0x01F2};

// A sort key is one number: an entry's first six bytes, zero-padded and
// big-endian, above its 16-bit position. Where two prefixes differ they
// order the entries as their bytes do, so most entries are placed without
// being compared. The keys are ordered by the top three bytes of the
// prefix, a byte a pass; keys that share those are then sorted as numbers,
// and only those that share all six are compared entry by entry.
using SortKey = std::uint64_t;

constexpr unsigned prefixBytes = 6;
constexpr unsigned positionBits = 16;
constexpr unsigned digitBits = 8;
constexpr unsigned sortedDigits = 3;
constexpr unsigned unsortedBits = 8 * prefixBytes - digitBits * sortedDigits;
constexpr std::size_t digitValues = std::size_t{1} << digitBits;

constexpr std::size_t bucketScratchKeys = 4096;

// The tables of a run, side by side.
struct ListTables {
    EntryText entries[maxEntries + 1];
    // The keys of the entries in the order read, and in ascending order,
    // once sortEntries has run. Keeping both lets the count compare most
    // positions by their keys alone.
    SortKey keysAsRead[maxEntries + 1] = {};
    SortKey sortedKeys[maxEntries + 1] = {};
    // Room for sorting one bucket by its lower digits; a larger bucket is
    // sorted in place.
    SortKey bucketScratch[bucketScratchKeys] = {};
};
// Zeroed room from the system holds them as well as the program's own
// tables do: every member is bytes and numbers.
static_assert(std::is_trivially_copyable_v<ListTables> && std::is_trivially_destructible_v<ListTables>);

// A long list's tables (about 42 bytes an entry, 1.4 MB for the longest)
// are given memory a 4 KiB page at a time as they fill, and on a virtual
// machine each page costs microseconds: for 32,767 entries that was a
// fifth of the run. From this many entries on they are moved to room in
// large pages, which costs one step of about as much as 70 small pages.
constexpr std::int16_t largePageEntries = 8192;

// Zero from the start, without a step at start-up that would touch them.
constinit ListTables tablesInProgram;
SortKey* keysAsRead = tablesInProgram.keysAsRead;
SortKey* sortedKeys = tablesInProgram.sortedKeys;
SortKey* bucketScratch = tablesInProgram.bucketScratch;

// Moves the tables, still empty, to room in large pages, once per process;
// if the system refuses, they stay where they are.
void useLargePagesFor(std::int16_t count)
{
    if (originalOrder != tablesInProgram.entries || count < largePageEntries)
        return;
    void* room = platform::takeZeroedRoom(sizeof(ListTables), platform::RoomUse::Scattered);
    if (room == nullptr)
        return;
    auto* tables = static_cast<ListTables*>(room);
    originalOrder = tables->entries;
    keysAsRead = tables->keysAsRead;
    sortedKeys = tables->sortedKeys;
    bucketScratch = tables->bucketScratch;
}

// An entry's first six bytes, zero-padded, as a big-endian number. The bytes
// behind an entry's length carry no meaning and are masked off.
std::uint64_t prefixOfEntry(const EntryText& entry)
{
    static_assert(EntryText::capacity >= sizeof(std::uint64_t));
    std::uint64_t word = 0;
    std::memcpy(&word, entry.bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    const unsigned kept = std::min<unsigned>(entry.length, prefixBytes);
    const std::uint64_t mask = kept == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * kept);
    return (word & mask) >> (64 - 8 * prefixBytes);
}

static_assert(maxEntries < (std::int32_t{1} << positionBits), "a position fits below the prefix");

SortKey sortKeyOf(std::int32_t position)
{
    assert(position >= 1 && position <= maxEntries);
    return prefixOfEntry(originalOrder[position]) << positionBits | static_cast<std::uint64_t>(position);
}

std::int32_t positionOf(SortKey key) { return static_cast<std::int32_t>(key & ((1u << positionBits) - 1)); }
std::uint64_t prefixOf(SortKey key) { return key >> positionBits; }

std::size_t digitOf(SortKey key, unsigned digit)
{
    return static_cast<std::size_t>(key >> (positionBits + unsortedBits + digitBits * digit) & (digitValues - 1));
}
// The part of the prefix that the radix passes order by.
std::uint64_t sortedPartOf(SortKey key) { return key >> (positionBits + unsortedBits); }

using DigitCounts = std::uint32_t[digitValues];

// Sorts keys[0 .. count-1] by the two lower digits of their sorted parts,
// using scratch[0 .. count-1]; a digit that all of them share is skipped, and
// a few keys are sorted by insertion.
void sortBucket(SortKey* keys, SortKey* scratch, std::size_t count)
{
    constexpr std::size_t insertionLimit = 48;
    if (count <= insertionLimit) {
        for (std::size_t i = 1; i < count; ++i) {
            const SortKey key = keys[i];
            std::size_t j = i;
            for (; j > 0 && keys[j - 1] > key; --j)
                keys[j] = keys[j - 1];
            keys[j] = key;
        }
        return;
    }
    if (count > bucketScratchKeys) {
        std::sort(keys, keys + count);
        return;
    }
    SortKey* from = keys;
    SortKey* to = scratch;
    for (unsigned digit = 0; digit + 1 < sortedDigits; ++digit) {
        DigitCounts histogram = {};
        for (std::size_t i = 0; i < count; ++i)
            ++histogram[digitOf(from[i], digit)];
        if (histogram[digitOf(from[0], digit)] == count)
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& value : histogram)
            start += std::exchange(value, start);
        for (std::size_t i = 0; i < count; ++i)
            to[histogram[digitOf(from[i], digit)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys)
        std::copy(from, from + count, keys);
}

// Fills sortedKeys[1 .. entryCount] with keysAsRead ordered by the sorted
// part of their prefixes, given how often each top digit occurs: the top
// digit spreads them over buckets, and each bucket, small enough to stay in
// the first cache, is then sorted by the digits below.
void sortByPrefix(const DigitCounts& topCounts)
{
    std::uint32_t starts[digitValues + 1];
    std::uint32_t start = 1;
    for (std::size_t value = 0; value < digitValues; ++value) {
        starts[value] = start;
        start += topCounts[value];
    }
    starts[digitValues] = start;
    std::uint32_t next[digitValues];
    std::copy(starts, starts + digitValues, next);
    for (std::int32_t i = 1; i <= entryCount; ++i)
        sortedKeys[next[digitOf(keysAsRead[i], sortedDigits - 1)]++] = keysAsRead[i];
    assert(starts[digitValues] == static_cast<std::uint32_t>(std::max<std::int16_t>(entryCount, 0)) + 1);
    for (std::size_t value = 0; value < digitValues; ++value)
        sortBucket(sortedKeys + starts[value], bucketScratch, starts[value + 1] - starts[value]);
}

// Calls `sort` on each run of two or more keys in [first, end) that share
// the part `sharedOf` gives.
template <typename Shared, typename Sort>
void forEachRun(SortKey* first, const SortKey* end, Shared sharedOf, Sort sort)
{
    for (SortKey *run = first, *next = first; run < end; run = next) {
        while (++next < end && sharedOf(*next) == sharedOf(*run)) {
        }
        if (next - run > 1)
            sort(run, next);
    }
}

// Keys whose sorted parts are equal stand together after sortByPrefix;
// each such run is ordered by whole prefix, then by whole entries.
void sortEqualPrefixes()
{
    forEachRun(sortedKeys + 1, sortedKeys + 1 + entryCount, sortedPartOf, [](SortKey* first, SortKey* end) {
        if (!std::is_sorted(first, end))
            std::sort(first, end);
        forEachRun(first, end, prefixOf, [](SortKey* equalFirst, SortKey* equalEnd) {
            // Entries that share a prefix are often one text repeated (blank
            // lines, say); such a run is in order already.
            const EntryText& firstEntry = originalOrder[positionOf(*equalFirst)];
            if (std::all_of(equalFirst + 1, equalEnd, [&firstEntry](SortKey key) {
                    return textfiles::compareBoundedStrings(originalOrder[positionOf(key)], firstEntry) == 0;
                }))
                return;
            std::sort(equalFirst, equalEnd, [](SortKey left, SortKey right) {
                return textfiles::compareBoundedStrings(originalOrder[positionOf(left)],
                                                        originalOrder[positionOf(right)]) < 0;
            });
        });
    });
}

} // namespace

EntryText* originalOrder = tablesInProgram.entries;

// Equal entries are byte for byte the same, so the ascending arrangement is
// unique: any sort gives the table that exchanging out-of-order pairs gives.
void sortEntries()
{
    DigitCounts topCounts = {};
    for (std::int32_t i = 1; i <= entryCount; ++i) {
        keysAsRead[i] = sortKeyOf(i);
        ++topCounts[digitOf(keysAsRead[i], sortedDigits - 1)];
    }
    sortByPrefix(topCounts);
    if (entryCount > 1)
        sortEqualPrefixes();
    assert(std::is_sorted(sortedKeys + 1, sortedKeys + 1 + std::max<std::int16_t>(entryCount, 0),
                          [](SortKey left, SortKey right) {
                              return textfiles::compareBoundedStrings(originalOrder[positionOf(left)],
                                                                      originalOrder[positionOf(right)]) < 0;
                          }));
}

const EntryText& sortedEntry(std::int32_t position) { return originalOrder[positionOf(sortedKeys[position])]; }

void readList()
{
    entryCount = textfiles::readInteger(input);
    textfiles::endReadLine(input);
    textfiles::verifyIo(countRead);
    useLargePagesFor(entryCount);
    // Each entry is read straight into its place in the list as read, many
    // lines a call; a call returns early only with a failure to stop at.
    const auto count = static_cast<std::size_t>(std::max<std::int16_t>(entryCount, 0));
    for (std::size_t read = 0; read < count;) {
        read += textfiles::readBoundedLines(input, originalOrder + 1 + read, count - read);
        textfiles::verifyIo(entryRead);
    }
}

// Most positions are told apart by their prefixes alone, without reaching
// for the entry that the sort put there.
void countDisplaced()
{
    displaced = 0;
    for (std::int32_t i = 1; i <= entryCount; ++i) {
        const SortKey sorted = sortedKeys[i];
        if (positionOf(sorted) == i)
            continue;
        if (prefixOf(sorted) != prefixOf(keysAsRead[i]) ||
            textfiles::compareBoundedStrings(originalOrder[positionOf(sorted)], originalOrder[i]) != 0)
            ++displaced;
    }
}

void countDisplacedEntries()
{
    textfiles::assignFile(input, "zaroru.in");
    textfiles::openForReading(input);
    textfiles::verifyIo(inputOpened);
    // The result file is created, or emptied, before anything is read.
    textfiles::assignFile(output, "zaroru.out");
    textfiles::openForWriting(output);
    textfiles::verifyIo(outputOpened);

    readList();
    sortEntries();
    countDisplaced();

    textfiles::writeInteger(output, displaced, 0);
    textfiles::endWriteLine(output);
    textfiles::verifyIo(countWritten);
    textfiles::closeFile(input);
    textfiles::verifyIo(inputClosed);
    textfiles::closeFile(output);
    textfiles::verifyIo(outputClosed);
    textfiles::haltProgram(0);
}

} // namespace listcount
