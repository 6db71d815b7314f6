// Reading "rudeziv.in": decimal numbers separated by white space, the byte
// 0x1A ending the text, and a failure that is sticky for the rest of the file.
//
//   read N, then K, then up to N items, each one as:
//     skip white space (isWhiteSpace); take one '-' or '+' if there is one;
//     take the digits '0'-'9' that follow
//     no digit, or a value outside 32 bits: the read fails, and so does
//     every later one (the items not read are item 0)
//   the end of the file, a read error and a 0x1A all end the text
//
// Three readers take the same bytes the same way. readNumberSlowly goes a
// byte at a time, across blocks. readNumber takes a number that lies whole
// in the block in one step, with SWAR digit tests and a SWAR pairwise
// combination of eight digits at once. readNumbersInBulk classifies a
// window of 64 bytes at once (byte_classes.h: AVX2, SSE2 or SWAR) and values each
// number from where it starts. The plain reference is the byte-by-byte
// reader of tests/planner_reference.h; tests/planner_test.cpp and
// tests/planner_reading_test.cpp hold the readers to it wherever blocks and
// reads end, tests/planner_files_test.cpp at the file boundary, and
// tests/planner_fastpaths_test.cpp holds the fast forms of byte_classes.h
// to their plain definitions.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#include "bulk_reader.h"
#include "byte_classes.h"
#include "planner.h"
#include "read_requests.h"
#include "host_policy.h"
#include "swar.h"

namespace planner {
namespace {

constexpr const char* requestFileName = "rudeziv.in";
constexpr unsigned char endOfTextMark = 0x1A;
// Any magnitude above 2^31 is out of range whatever the sign, so the
// accumulated value saturates here and never overflows.
constexpr std::uint64_t magnitudeCeiling = (std::uint64_t{1} << 31) + 1;

// Digits are taken eight at a time, with loads that may reach past the
// bytes read; the buffer keeps room for them behind its sentinel.
constexpr std::size_t wordBytes = digitWordBytes;
static_assert(requestBufferSlack >= 2 * wordBytes && requestBufferFront >= wholeDigitsBytes);
// A number whose sign, up to fifteen digits and the byte that ends it all
// lie in the bytes read is taken in one step.
constexpr std::ptrdiff_t wholeNumberBytes = 1 + 2 * wordBytes;

// The file is read in large blocks straight into a buffer (this one for
// the stream that reads in order). The bytes read always end with
// endOfTextMark as a sentinel: it is neither white space, sign nor digit,
// so every scanning loop stops on it without testing the end, and only then
// asks whether it stopped at the end. A real 0x1A never stays in a block,
// because the block is cut in front of it. The sixteen bytes that end a
// number are loaded at once (valueOfDigitsEndingAt), so the buffer keeps
// room for them in front of the block too.
unsigned char blockStorage[requestBufferFront + requestBlockSize + requestBufferSlack] = {};

// The first read of a stream asks for this much, and each later one for
// twice the one before, up to the whole buffer (a read-ahead window that
// opens as it goes): a count that reads only the first numbers in order,
// and the rest from places, then copies and touches 64 KiB of the buffer
// instead of 1 MiB, which took more than half a millisecond.
constexpr std::size_t firstReadBytes = std::size_t{1} << 16;

// Starts a stream's buffer empty, the next block to begin at `at`.
void startBuffer(RequestFile& in, unsigned char* block, std::size_t capacity, std::uint64_t at)
{
    in.block = block;
    in.blockCapacity = capacity;
    in.readBytes = std::min(capacity, firstReadBytes);
    in.next = in.end = block;
    block[0] = endOfTextMark;
    in.blockAt = in.nextAt = at;
}

// Loads the next block, as much as one read gives; false when there is
// none. A read error ends the text like the end of the file: the planner
// reports nothing about its input.
bool loadNextBlock(RequestFile& in)
{
    std::int32_t got = 0;
    if (!in.exhausted) {
        const std::uint64_t wanted =
            in.atPlaces ? std::min<std::uint64_t>(in.readBytes, in.textEnd - in.nextAt) : in.readBytes;
        in.readBytes = std::min(in.readBytes * 2, in.blockCapacity);
        in.reachedTextEnd = wanted == 0;
        const platform::ErrorCode refused =
            wanted == 0   ? 0
            : in.atPlaces ? platform::readAt(in.handle, in.nextAt, in.block, static_cast<std::int32_t>(wanted), got)
                          : platform::readSome(in.handle, in.block, static_cast<std::int32_t>(wanted), got);
        if (refused != 0)
            got = 0;
    }
    got = std::max(got, 0);
    in.blockAt = in.nextAt;
    if (got == 0)
        in.exhausted = true;
    if (const void* mark = std::memchr(in.block, endOfTextMark, static_cast<std::size_t>(got))) {
        got = static_cast<std::int32_t>(static_cast<const unsigned char*>(mark) - in.block);
        in.exhausted = true;
    }
    // The text ends at the mark: what the stream has taken never passes
    // it, so that a count that reads on from there, from places, meets it.
    in.nextAt += static_cast<std::uint64_t>(got);
    in.block[got] = endOfTextMark;
    in.next = in.block;
    in.end = in.block + got;
    return got > 0;
}

// The next byte without taking it, or -1 at the end of the text.
int peekRequestByte(RequestFile& in)
{
    if (in.next == in.end && !loadNextBlock(in))
        return -1;
    return *in.next;
}

bool fail(RequestFile& in)
{
    in.failed = true;
    return false;
}

// A failure on bytes that are no number, rather than at the end of the
// text.
bool failOnBytes(RequestFile& in)
{
    in.malformed = true;
    return fail(in);
}

// Reads one number a byte at a time, across blocks: the way for numbers
// near the end of the bytes read, and for very long ones.
bool readNumberSlowly(RequestFile& in, std::int32_t& into)
{
    int byte = 0;
    while ((byte = peekRequestByte(in)) >= 0 && whiteSpaceBytes[static_cast<unsigned char>(byte)])
        ++in.next;
    if (byte < 0)
        return fail(in);
    const bool negative = byte == '-';
    if (negative || byte == '+')
        ++in.next;
    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    while ((byte = peekRequestByte(in)) >= 0 && isDigit(static_cast<unsigned char>(byte))) {
        magnitude = std::min(magnitude * 10 + static_cast<unsigned>(byte - '0'), magnitudeCeiling);
        anyDigit = true;
        ++in.next;
    }
    if (!anyDigit || !inRange(magnitude, negative))
        return failOnBytes(in);
    into = signedValue(magnitude, negative);
    return true;
}

// Reads one number into `into`; on failure `into` is left as it was and
// every later read of the stream fails too. A number that lies whole in the
// bytes read, as nearly every one does, is taken in one step.
bool readNumber(RequestFile& in, std::int32_t& into)
{
    if (in.failed)
        return false;
    assert(*in.end == endOfTextMark); // the sentinel that stops every scan
    const unsigned char* at = in.next;
    while (whiteSpaceBytes[*at])
        ++at;
    in.next = at;
    if (in.end - at < wholeNumberBytes)
        return readNumberSlowly(in, into);
    const bool negative = *at == '-';
    at += static_cast<int>(negative || *at == '+');
    const std::uint64_t first = swar::littleEndianWord(at);
    const unsigned firstDigits = leadingDigits(first);
    // A lone digit is common enough (and cheap enough) to be taken apart.
    std::uint64_t magnitude = firstDigits == 1 ? (first & 0x0F) : digitsValue(first, firstDigits);
    unsigned digits = firstDigits;
    if (firstDigits == wordBytes) {
        const std::uint64_t second = swar::littleEndianWord(at + wordBytes);
        const unsigned secondDigits = leadingDigits(second);
        if (secondDigits == wordBytes)
            return readNumberSlowly(in, into);
        magnitude = magnitude * powersOfTen[secondDigits] + digitsValue(second, secondDigits);
        digits += secondDigits;
    }
    in.next = at + digits;
    if (digits == 0 || !inRange(magnitude, negative))
        return failOnBytes(in);
    into = signedValue(magnitude, negative);
    return true;
}

// Without SSE2 the window's classes and values cost more than reading its
// numbers one at a time, but for windows of numbers of up to four digits:
// a build without SSE2 leaves every other window to readNumber. (The SWAR
// forms of both are held to the plain ones all the same.)
constexpr bool bulkTakesLongerNumbers = fastpaths::sse2;
// How many numbers a build without SSE2 then reads on their own.
constexpr std::size_t singlyAfterBulk = 16;

// The bulk reader of the build's own byte classes, and where the processor
// has AVX2 the same made with the AVX2 ones, the whole of it compiled for
// AVX2 (flatten takes every call of it into it, the byte classes' among
// them): chosen once, while the program starts.
std::size_t readNumbersInBulkBuilt(RequestFile& in, std::int32_t* into, std::size_t wanted)
{
    return readNumbersInBulk<classify, valueOfDigitsEndingAt, bulkTakesLongerNumbers>(in, into, wanted);
}

#if BATCHCOUNTERS_AVX2
__attribute__((target("avx2"), flatten)) std::size_t readNumbersInBulkAvx2(RequestFile& in, std::int32_t* into,
                                                                           std::size_t wanted)
{
    return readNumbersInBulk<classifyAvx2, valueOfDigitsEndingAt, true>(in, into, wanted);
}
#endif

// Reads up to `wanted` items into `batch` (a table of the caller's own,
// which keeps a table's end out of the loop); returns how many.
std::size_t readBatch(RequestFile& in, std::int32_t* batch, std::size_t wanted)
{
    if (in.failed)
        return 0;
    std::size_t got = bulkReaderForm(in, batch, wanted);
    // A number the bulk reader leaves is read on its own; without SSE2 a
    // few more with it, so that a stretch of longer numbers is not
    // classified again for every one of them.
    const std::size_t singly = got > 0 ? 0 : bulkTakesLongerNumbers ? 1 : std::min(wanted, singlyAfterBulk);
    for (std::size_t taken = 0; taken < singly && readNumber(in, batch[got]); ++taken)
        ++got;
    return got;
}

// The first place at or after `at` where a reading of the text begins,
// whatever came before: a byte of white space, which a reading always
// passes skipping it, or a byte that is no digit behind a digit, where a
// number has just ended and the next reading begins; or, with `ended`,
// where the text ends (the end of the file, a 0x1A, a read that fails).
std::uint64_t readingPlaceAtOrAfter(const RequestFile& in, std::uint64_t at, bool& ended)
{
    constexpr std::int32_t pieceBytes = 256;
    std::uint8_t piece[pieceBytes];
    std::uint64_t from = at > 0 ? at - 1 : 0;
    bool digitBefore = false;
    for (;;) {
        std::int32_t got = 0;
        if (platform::readAt(in.handle, from, piece, pieceBytes, got) != 0 || got <= 0) {
            ended = true;
            return std::max(from, at);
        }
        for (std::int32_t index = 0; index < got; ++index, ++from) {
            const std::uint8_t byte = piece[index];
            if (from >= at && (byte == endOfTextMark || isWhiteSpace(byte) || (digitBefore && !isDigit(byte)))) {
                ended = byte == endOfTextMark;
                return from;
            }
            digitBefore = isDigit(byte);
        }
    }
}

} // namespace

BulkReader bulkReaderForm =
    BATCHCOUNTERS_PROCESSOR_FORM(fastpaths::Feature::Avx2, readNumbersInBulkBuilt, readNumbersInBulkAvx2);

std::vector<fastpaths::NamedForm<BulkReader>> bulkReaderForms()
{
    return {
        {"built", readNumbersInBulkBuilt},
        BATCHCOUNTERS_WITH_AVX2({"Avx2", readNumbersInBulkAvx2, fastpaths::processorHas(fastpaths::Feature::Avx2)})};
}

void readRequests(RequestFile& in)
{
    in = RequestFile{};
    in.opened = platform::openExisting(requestFileName, in.handle) == 0;
    in.failed = !in.opened;
    // Asked before anything is read, where moving back changes nothing.
    std::uint64_t size = 0;
    in.rereadable = in.opened && platform::sizeOf(in.handle, size) && platform::seekToStart(in.handle) == 0;
    startBuffer(in, blockStorage + requestBufferFront, requestBlockSize, 0);
    requestCount = 0;
    capacity = 0;
    readNumber(in, requestCount);
    readNumber(in, capacity);
}

// Once a read fails every later one fails without consuming anything, so
// the rounds left are skipped: those positions stay item 0.
std::size_t readRequestItems(RequestFile& in, std::int32_t* into, std::size_t wanted)
{
    return in.failed || wanted == 0 ? 0 : readBatch(in, into, wanted);
}

std::uint64_t bytesTaken(const RequestFile& in) { return in.blockAt + static_cast<std::uint64_t>(in.next - in.block); }

bool canBeReadAgain(const RequestFile& in) { return in.rereadable; }

void rereadRequests(RequestFile& in)
{
    const RequestFile open{in.handle, in.opened, in.rereadable};
    in = open;
    startBuffer(in, blockStorage + requestBufferFront, requestBlockSize, 0);
    in.failed = !in.opened || platform::seekToStart(in.handle) != 0;
    requestCount = 0;
    capacity = 0;
    readNumber(in, requestCount);
    readNumber(in, capacity);
}

void closeRequests(RequestFile& in)
{
    if (in.opened)
        (void)platform::close(in.handle); // nothing was written: closing cannot lose anything
    in.opened = false;
}

RequestBlock readRequestBlock(const RequestFile& in, std::uint64_t from, std::uint64_t to, RequestBlockBuffer& buffer,
                              std::int32_t* into)
{
    RequestBlock block;
    bool ended = false;
    const std::uint64_t start = readingPlaceAtOrAfter(in, from, ended);
    if (ended || start >= to) {
        block.last = ended;
        return block;
    }
    const std::uint64_t cut = readingPlaceAtOrAfter(in, to, ended);
    RequestFile stream;
    stream.handle = in.handle;
    stream.opened = true;
    stream.atPlaces = true;
    stream.textEnd = cut;
    startBuffer(stream, buffer.storage + requestBufferFront, RequestBlockBuffer::bytes, start);
    const std::size_t room = mostItemsOfBlock(static_cast<std::size_t>(to - from));
    for (std::size_t got = 0; (got = readRequestItems(stream, into + block.items, room - block.items)) > 0;)
        block.items += got;
    assert(block.items < room || stream.failed);
    block.last = ended || stream.malformed || (stream.exhausted && !stream.reachedTextEnd);
    return block;
}

} // namespace planner
