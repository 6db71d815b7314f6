// The inline operations of textfiles.h and the fast paths behind them.
//
// One rule serves line and string reading: a CR or a 26 stops a line
// (isLineStop). They search the buffered bytes for the first stop, many
// bytes at a time:
//
//     lineStopBitsPlain  tests the bytes one at a time: the definition;
//     lineStopBitsSse2   compares 16 bytes at once with CR and with 26
//                        (PCMPEQB) and gathers the results (PMOVMSKB);
//     lineStopBitsSwar   finds them eight bytes a word with the SWAR
//                        zero-byte test (platform/swar.h).
//
// Each gives, one bit a byte, exactly the bytes for which isLineStop holds,
// and lineStopBits is the one the build uses (platform/fastpaths.h).
// tests/textfiles_fastpaths_test.cpp holds the forms to lineStopBitsPlain,
// and lineStopWithin to lineStopPlain, the plain definition over a
// stretch, for every byte value at every offset and every length up to a
// few stretches; tests/textfiles_reading_test.cpp holds the operations to
// the reading rules wherever a block of the file ends.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

#include "fastpaths.h"
#include "swar.h"

namespace textfiles {
namespace detail {

std::uint8_t readCharSlow(TextFile& file);
std::uint8_t readLineBytes(TextFile& file, std::uint8_t* into, std::size_t capacity);
void endReadLineSlow(TextFile& file);
[[noreturn]] void stopWithReport(GuardPoint point);
std::strong_ordering compareBytes(const std::uint8_t* left, std::size_t leftLength, const std::uint8_t* right,
                                  std::size_t rightLength);

constexpr std::uint8_t carriageReturn = '\r';
constexpr std::uint8_t lineFeed = '\n';

// The rule: the bytes at which line and string reading stop.
constexpr bool isLineStop(std::uint8_t byte) { return byte == carriageReturn || byte == endOfText; }

// The plain definition over a stretch: how many of the `count` bytes at
// `from` come before the first stop; `count` if none of them is one.
inline std::size_t lineStopPlain(const std::uint8_t* from, std::size_t count)
{
    std::size_t at = 0;
    while (at < count && !isLineStop(from[at]))
        ++at;
    return at;
}

// The stops among the `Bytes` bytes at `from` (a multiple of 16, at most
// 64), one bit a byte, lowest first: bit i is set exactly when
// isLineStop(from[i]).
template <std::size_t Bytes>
inline std::uint64_t lineStopBitsSwar(const std::uint8_t* from)
{
    static_assert(Bytes % 16 == 0 && Bytes <= 64);
    std::uint64_t stops = 0;
    for (std::size_t at = 0; at < Bytes; at += 8) {
        const std::uint64_t word = swar::littleEndianWord(from + at);
        stops |= swar::gatherHighBits(swar::equalByteHighBits(word, carriageReturn) |
                                      swar::equalByteHighBits(word, endOfText))
                 << at;
    }
    return stops;
}

#if BATCHCOUNTERS_SSE2
template <std::size_t Bytes>
inline std::uint64_t lineStopBitsSse2(const std::uint8_t* from)
{
    static_assert(Bytes % 16 == 0 && Bytes <= 64);
    const __m128i carriageReturns = _mm_set1_epi8(static_cast<char>(carriageReturn));
    const __m128i endsOfText = _mm_set1_epi8(static_cast<char>(endOfText));
    std::uint64_t stops = 0;
    for (std::size_t at = 0; at < Bytes; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(block, carriageReturns), _mm_cmpeq_epi8(block, endsOfText));
        stops |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(found))} << at;
    }
    return stops;
}
#endif

template <std::size_t Bytes>
inline std::uint64_t lineStopBits(const std::uint8_t* from)
{
    return BATCHCOUNTERS_BUILD_FORM(lineStopBitsSwar<Bytes>, lineStopBitsSse2<Bytes>)(from);
}

// The plain definition over `Bytes` bytes, one bit a byte: bit i set
// exactly when isLineStop(from[i]).
template <std::size_t Bytes>
inline std::uint64_t lineStopBitsPlain(const std::uint8_t* from)
{
    std::uint64_t bits = 0;
    for (std::size_t at = 0; at < Bytes; ++at)
        bits |= std::uint64_t{isLineStop(from[at])} << at;
    return bits;
}

// The forms beside the plain definition, for the tests.
template <std::size_t Bytes>
using LineStopBitsForm = std::uint64_t (*)(const std::uint8_t*);
template <std::size_t Bytes>
std::vector<fastpaths::NamedForm<LineStopBitsForm<Bytes>>> lineStopBitsForms()
{
    return {{"Swar", lineStopBitsSwar<Bytes>}, BATCHCOUNTERS_WITH_SSE2({"Sse2", lineStopBitsSse2<Bytes>})};
}

// lineStopPlain, many bytes at a time (reading.cpp).
std::size_t lineStopWithin(const std::uint8_t* from, std::size_t count);

// lineStopPlain for the 32 bytes at `from`, without a branch: the first
// stop is one count of trailing zeros.
constexpr std::size_t shortLineScan = 32;
inline std::size_t shortLineStop(const std::uint8_t* from)
{
    return static_cast<std::size_t>(
        std::countr_zero(lineStopBits<shortLineScan>(from) | std::uint64_t{1} << shortLineScan));
}

// As many of `count` rounds of readBoundedString and endReadLine as end
// within the bytes buffered and meet no 26, each line's stop found from
// the stops of whole 64-byte stretches of the buffer; returns how many.
constexpr std::size_t stopBlock = 64;
template <std::size_t Capacity>
std::size_t readBufferedLines(TextFile& file, BoundedString<Capacity>* into, std::size_t count)
{
    if (pendingFailure != 0 || file.mode != FileMode::Reading || file.end < stopBlock)
        return 0;
    const std::uint8_t* const buffer = file.buffer;
    const std::uint32_t end = file.end;
    const std::uint32_t lastBlock = (end - stopBlock) & ~std::uint32_t{stopBlock - 1};
    std::uint32_t position = file.next;
    std::uint32_t block = position & ~std::uint32_t{stopBlock - 1};
    if (block > lastBlock)
        return 0;
    std::uint64_t stops = lineStopBits<stopBlock>(buffer + block) & ~std::uint64_t{0} << (position - block);
    std::size_t done = 0;
    while (done < count) {
        while (stops == 0) {
            block += stopBlock;
            if (block > lastBlock) {
                file.next = position;
                return done;
            }
            stops = lineStopBits<stopBlock>(buffer + block);
        }
        const std::uint32_t stop = block + static_cast<std::uint32_t>(std::countr_zero(stops));
        assert(stop >= position && stop < end && isLineStop(buffer[stop]));
        // A 26 ends the text, and a CR at the end of the buffer may have its
        // LF in the next block: both are left to the plain way.
        if (buffer[stop] != carriageReturn || stop + 1 >= end || position + Capacity > end)
            break;
        std::memcpy(into[done].bytes, buffer + position, Capacity);
        into[done].length = static_cast<std::uint8_t>(std::min<std::uint32_t>(stop - position, Capacity));
        position = stop + 1 + (buffer[stop + 1] == lineFeed ? 1 : 0);
        stops &= stops - 1;
        ++done;
    }
    file.next = position;
    return done;
}

} // namespace detail

inline std::uint8_t readChar(TextFile& file)
{
    if (pendingFailure == 0 && file.mode == FileMode::Reading && file.next != file.end)
        return file.buffer[file.next++];
    return detail::readCharSlow(file);
}

template <std::size_t Capacity>
void readBoundedString(TextFile& file, BoundedString<Capacity>& into)
{
    // With enough bytes buffered the string ends within them: they are
    // copied whole (the bytes behind its length carry no meaning), and only
    // the stop is searched for.
    if (pendingFailure == 0 && file.mode == FileMode::Reading && file.end - file.next >= detail::shortLineScan &&
        Capacity <= detail::shortLineScan) {
        const std::uint8_t* const from = file.buffer + file.next;
        const std::size_t length = std::min(detail::shortLineStop(from), Capacity);
        std::memcpy(into.bytes, from, Capacity);
        into.length = static_cast<std::uint8_t>(length);
        // Last, so that the next operation takes the position as stored here
        // rather than from memory that the string's bytes might share.
        file.next += static_cast<std::uint32_t>(length);
        return;
    }
    into.length = detail::readLineBytes(file, into.bytes, Capacity);
}

template <std::size_t Capacity>
BoundedString<Capacity> readBoundedString(TextFile& file)
{
    BoundedString<Capacity> result;
    readBoundedString(file, result);
    return result;
}

inline std::span<const std::uint8_t> takeBufferedBytes(TextFile& file, std::size_t most)
{
    if (pendingFailure != 0 || file.mode != FileMode::Reading)
        return {};
    const std::size_t count = std::min<std::size_t>(most, file.end - file.next);
    const std::uint8_t* first = file.buffer + file.next;
    file.next += static_cast<std::uint32_t>(count);
    return {first, count};
}

inline bool endOfFileReached(const TextFile& file)
{
    return file.mode == FileMode::Reading && file.atEnd && file.next == file.end;
}

inline void endReadLine(TextFile& file)
{
    // The usual cases: a CR LF within the bytes buffered, next or close
    // ahead.
    if (pendingFailure == 0 && file.mode == FileMode::Reading && file.end - file.next > detail::shortLineScan) {
        const std::uint8_t* const from = file.buffer + file.next;
        if (from[0] == detail::carriageReturn && from[1] == detail::lineFeed) {
            file.next += 2;
            return;
        }
        const std::size_t stop = detail::shortLineStop(from);
        if (stop < detail::shortLineScan && from[stop] == detail::carriageReturn &&
            from[stop + 1] == detail::lineFeed) {
            file.next += static_cast<std::uint32_t>(stop + 2);
            return;
        }
    }
    detail::endReadLineSlow(file);
}

template <std::size_t Capacity>
std::size_t readBoundedLines(TextFile& file, BoundedString<Capacity>* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        done += detail::readBufferedLines(file, into + done, count - done);
        if (done == count)
            break;
        // A line that reaches the end of the buffer, or a 26, the plain way.
        readBoundedString(file, into[done]);
        endReadLine(file);
        ++done;
        if (pendingFailure != 0)
            break;
    }
    return done;
}

inline void verifyIo(GuardPoint point)
{
    if (pendingFailure != 0)
        detail::stopWithReport(point);
}

template <std::size_t TargetCapacity, std::size_t SourceCapacity>
BoundedString<TargetCapacity> storeBoundedString(const BoundedString<SourceCapacity>& source)
{
    BoundedString<TargetCapacity> target;
    target.length = static_cast<std::uint8_t>(std::min<std::size_t>(source.length, TargetCapacity));
    std::memcpy(target.bytes, source.bytes, target.length);
    return target;
}

template <std::size_t LeftCapacity, std::size_t RightCapacity>
std::strong_ordering compareBoundedStrings(const BoundedString<LeftCapacity>& left,
                                           const BoundedString<RightCapacity>& right)
{
    return detail::compareBytes(left.bytes, left.length, right.bytes, right.length);
}

} // namespace textfiles
