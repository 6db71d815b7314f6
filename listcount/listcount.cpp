#include "listcount.h"

#include <algorithm>
#include <utility>

namespace listcount {

using textfiles::GuardPoint;

EntryText entries[maxEntries + 1];
EntryText originalOrder[maxEntries + 1];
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
// being compared.
using SortKey = std::uint64_t;

constexpr unsigned prefixBytes = 6;
constexpr unsigned positionBits = 16;
constexpr std::size_t byteValues = 256;

SortKey sortKeys[maxEntries + 1];
SortKey sortScratch[maxEntries + 1];

SortKey sortKeyOf(std::int32_t position)
{
    const EntryText& entry = originalOrder[position];
    std::uint64_t prefix = 0;
    for (unsigned k = 0; k < prefixBytes; ++k)
        prefix = prefix << 8 | (k < entry.length ? entry.bytes[k] : 0u);
    return prefix << positionBits | static_cast<std::uint64_t>(position);
}

std::int32_t positionOf(SortKey key) { return static_cast<std::int32_t>(key & ((1u << positionBits) - 1)); }
std::uint64_t prefixOf(SortKey key) { return key >> positionBits; }

// Sorts sortKeys[first .. first+count-1] by prefix, a byte at a time from the
// lowest; a byte that all keys share is skipped.
void sortByPrefix(std::size_t first, std::size_t count)
{
    std::size_t counts[prefixBytes][byteValues] = {};
    const auto digitOf = [](SortKey key, unsigned digit) { return key >> (positionBits + 8 * digit) & 0xFF; };
    for (std::size_t i = first; i < first + count; ++i)
        for (unsigned digit = 0; digit < prefixBytes; ++digit)
            ++counts[digit][digitOf(sortKeys[i], digit)];
    SortKey* from = sortKeys + first;
    SortKey* to = sortScratch + first;
    for (unsigned digit = 0; digit < prefixBytes; ++digit) {
        std::size_t* const histogram = counts[digit];
        if (histogram[digitOf(from[0], digit)] == count)
            continue;
        std::size_t start = 0;
        for (std::size_t value = 0; value < byteValues; ++value)
            start += std::exchange(histogram[value], start);
        for (std::size_t i = 0; i < count; ++i)
            to[histogram[digitOf(from[i], digit)]++] = from[i];
        std::swap(from, to);
    }
    if (from != sortKeys + first)
        std::copy(from, from + count, sortKeys + first);
}

// Keys with equal prefixes stand together after sortByPrefix; each such run
// is ordered by the whole entries.
void sortEqualPrefixes(std::size_t first, std::size_t count)
{
    const auto entryLess = [](SortKey left, SortKey right) {
        return textfiles::compareBoundedStrings(originalOrder[positionOf(left)], originalOrder[positionOf(right)]) < 0;
    };
    for (std::size_t run = first, next = first; run < first + count; run = next) {
        while (++next < first + count && prefixOf(sortKeys[next]) == prefixOf(sortKeys[run])) {
        }
        if (next - run > 1)
            std::sort(sortKeys + run, sortKeys + next, entryLess);
    }
}

} // namespace

// Equal entries are byte for byte the same, so the ascending arrangement is
// unique: any sort gives the table that exchanging out-of-order pairs gives.
void sortEntries()
{
    for (std::int32_t i = 1; i <= entryCount; ++i)
        sortKeys[i] = sortKeyOf(i);
    if (entryCount > 1) {
        sortByPrefix(1, static_cast<std::size_t>(entryCount));
        sortEqualPrefixes(1, static_cast<std::size_t>(entryCount));
    }
    for (std::int32_t i = 1; i <= entryCount; ++i)
        entries[i] = originalOrder[positionOf(sortKeys[i])];
}

void readList()
{
    entryCount = textfiles::readInteger(input);
    textfiles::endReadLine(input);
    textfiles::verifyIo(countRead);
    for (std::int32_t i = 1; i <= entryCount; ++i) {
        entries[i] = textfiles::readBoundedString<EntryText::capacity>(input);
        textfiles::endReadLine(input);
        textfiles::verifyIo(entryRead);
        originalOrder[i] = textfiles::storeBoundedString<EntryText::capacity>(entries[i]);
    }
}

void countDisplaced()
{
    displaced = 0;
    for (std::int32_t i = 1; i <= entryCount; ++i)
        if (textfiles::compareBoundedStrings(entries[i], originalOrder[i]) != 0)
            ++displaced;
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
