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
// window of 64 bytes at once (byte_classes.h: SSE2 or SWAR) and values each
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
// bytes read; the block keeps room for them behind its sentinel.
constexpr std::size_t wordBytes = digitWordBytes;
constexpr std::size_t blockSlack = 2 * wordBytes;
// A number whose sign, up to fifteen digits and the byte that ends it all
// lie in the bytes read is taken in one step.
constexpr std::ptrdiff_t wholeNumberBytes = 1 + 2 * wordBytes;

// The file is read in large blocks straight into this buffer. The bytes
// read always end with endOfTextMark as a sentinel: it is neither white
// space, sign nor digit, so every scanning loop stops on it without testing
// the end, and only then asks whether it stopped at the end. A real 0x1A
// never stays in a block, because the block is cut in front of it. The
// sixteen bytes that end a number are loaded at once
// (valueOfDigitsEndingAt), so the buffer keeps room for them in front of
// the block too.
unsigned char blockStorage[wholeDigitsBytes + requestBlockSize + blockSlack] = {};
unsigned char* const block = blockStorage + wholeDigitsBytes;

// Loads the next block, as much as one read gives; false when there is
// none. A read error ends the text like the end of the file: the planner
// reports nothing about its input.
bool loadNextBlock(RequestFile& in)
{
    std::int32_t got = 0;
    if (!in.exhausted &&
        platform::readSome(in.handle, block, static_cast<std::int32_t>(requestBlockSize), got) != 0)
        got = 0;
    if (got <= 0)
        in.exhausted = true;
    if (const void* mark = std::memchr(block, endOfTextMark, static_cast<std::size_t>(std::max(got, 0)))) {
        got = static_cast<std::int32_t>(static_cast<const unsigned char*>(mark) - block);
        in.exhausted = true;
    }
    got = std::max(got, 0);
    block[got] = endOfTextMark;
    in.next = block;
    in.end = block + got;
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

// Neither the limit nor the value of a number takes a branch on its sign:
// in a file of random items that would be a coin toss no processor foresees.
bool inRange(std::uint64_t magnitude, bool negative)
{
    return magnitude <= (std::uint64_t{1} << 31) - 1 + static_cast<std::uint64_t>(negative);
}

std::int32_t signedValue(std::uint64_t magnitude, bool negative)
{
    // Negated as two's complement by a mask, for the same reason.
    const std::uint64_t flip = std::uint64_t{0} - static_cast<std::uint64_t>(negative);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>((magnitude ^ flip) - flip));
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
        return fail(in);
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
        return fail(in);
    into = signedValue(magnitude, negative);
    return true;
}

// Sixty-four bytes at a time. Each byte is a digit, white space, a sign or
// something else, and the numbers are the runs of digits and signs: their
// first and last bytes are found for the whole window at once, and each
// number is then read from where it starts, so that no number waits for the
// one before it.
constexpr std::ptrdiff_t windowBytes = classWindowBytes;
// The window, and the two words that the last number in it may load.
constexpr std::ptrdiff_t bulkBytes = windowBytes + 2 * wordBytes;

// The numbers of one window, a bit for each byte.
struct WindowNumbers {
    std::uint64_t region = 0;  // the bytes up to the window's last white space
    std::uint64_t numbers = 0; // the digits and signs among them
    std::uint64_t starts = 0;  // the first byte of each number
    unsigned lastWhiteSpace = 0;
    bool wellFormed = false; // the region holds only white space and numbers
};

// The window check: numbers that end in front of the window's last white
// space lie whole in it (the window's first byte is never inside a
// number), and the bulk reader takes them when nothing else is there: no
// byte that is none of white space, digit or sign, and every sign at the
// start of a number and in front of a digit.
WindowNumbers numbersInWindow(const ByteClasses& classes)
{
    WindowNumbers window;
    if (classes.whiteSpace == 0)
        return window;
    window.lastWhiteSpace = 63 - static_cast<unsigned>(std::countl_zero(classes.whiteSpace));
    window.region = ~std::uint64_t{0} >> std::countl_zero(classes.whiteSpace);
    window.numbers = (classes.digits | classes.signs) & window.region;
    window.starts = window.numbers & ~(window.numbers << 1);
    const std::uint64_t misplacedSigns = (classes.signs & ~window.starts) | ((classes.signs << 1) & ~classes.digits);
    window.wellFormed = ((~(window.numbers | classes.whiteSpace) | misplacedSigns) & window.region) == 0;
    return window;
}

constexpr unsigned shortNumberDigits = 4;

// Whether every run of set bits in `bits` is shorter than `length`.
bool runsShorterThan(std::uint64_t bits, unsigned length)
{
    std::uint64_t runs = bits;
    for (unsigned shift = 1; shift < length; ++shift)
        runs &= bits << shift;
    return runs == 0;
}

// A window of numbers of up to four digits, as in a file of small items,
// is the simplest of all: each number is read from the four bytes where it
// starts, moved to the top of a 32-bit word (the bytes in front of it
// become leading zeros) and valued by SWAR pairwise combination: ten times
// each digit plus the next, then a hundred times each pair plus the next.
// Reads the window's numbers into `into`, and returns how many.
std::size_t readShortNumbers(const unsigned char* at, const WindowNumbers& window, std::int32_t* into)
{
    std::size_t count = 0;
    // A window of lone digits, as in a file of items 0 to 9, is each
    // number's one byte.
    if ((window.numbers & (window.numbers << 1)) == 0) {
        for (std::uint64_t first = window.starts; first != 0; first &= first - 1)
            into[count++] = at[std::countr_zero(first)] & 0x0F;
        return count;
    }
    for (std::uint64_t first = window.starts; first != 0; first &= first - 1) {
        const auto start = static_cast<unsigned>(std::countr_zero(first));
        const auto digits = static_cast<unsigned>(std::countr_zero(~(window.numbers >> start)));
        // White space lies behind every number in the region.
        assert(digits >= 1 && digits <= shortNumberDigits && start + digits < windowBytes);
        std::uint32_t value = static_cast<std::uint32_t>(swar::littleEndianWord(at + start))
                              << (8 * (shortNumberDigits - digits));
        value &= 0x0F0F0F0F;
        value = (value * 10 + (value >> 8)) & 0x00FF00FF;
        value = (value * 100 + (value >> 16)) & 0xFFFF;
        into[count++] = static_cast<std::int32_t>(value);
    }
    return count;
}

// Reads numbers into `into`, at most `wanted`, while the bytes read hold a
// whole window ahead and the window holds nothing but well-formed numbers
// and white space; returns how many. Whatever it leaves (the end of the
// bytes read, a number of more than fifteen digits, a byte that is none of
// these, a sign that is not in front of a digit) is left to readNumber,
// which takes the same bytes the same way one at a time.
// Without SSE2 the window's classes and values cost more than reading its
// numbers one at a time, but for windows of numbers of up to four digits:
// a build without SSE2 leaves every other window to readNumber. (The SWAR
// forms of both are held to the plain ones all the same.)
constexpr bool bulkTakesLongerNumbers = fastpaths::sse2;
// How many numbers a build without SSE2 then reads on their own.
constexpr std::size_t singlyAfterBulk = 16;

std::size_t readNumbersInBulk(RequestFile& in, std::int32_t* into, std::size_t wanted)
{
    std::size_t count = 0;
    while (count < wanted && !in.failed && in.end - in.next >= bulkBytes) {
        const unsigned char* const at = in.next;
        const ByteClasses classes = classify(at);
        const WindowNumbers window = numbersInWindow(classes);
        if (!window.wellFormed)
            break;
        const unsigned char* consumed = at + window.lastWhiteSpace;
        if (runsShorterThan(window.numbers, shortNumberDigits + 1) && (classes.signs & window.region) == 0 &&
            wanted - count >= windowBytes) {
            count += readShortNumbers(at, window, into + count);
            in.next = consumed + 1;
            continue;
        }
        if (!bulkTakesLongerNumbers)
            break;
        std::uint64_t first = window.starts;
        std::uint64_t last = window.numbers & ~(window.numbers >> 1);
        for (; first != 0 && count < wanted; first &= first - 1, last &= last - 1) {
            const auto start = static_cast<unsigned>(std::countr_zero(first));
            const auto end = static_cast<unsigned>(std::countr_zero(last)) + 1;
            // A number starts with a digit or a sign, and only a sign is
            // below '0'.
            const unsigned char lead = at[start];
            const bool negative = lead == '-';
            const unsigned digitsStart = start + static_cast<unsigned>(lead < '0');
            const unsigned digits = end - digitsStart;
            std::uint64_t magnitude = 0;
            if (digits == 1) {
                magnitude = at[digitsStart] & 0x0F;
            } else if (digits <= wholeDigitsBytes) {
                magnitude = valueOfDigitsEndingAt(at + end, digits);
            } else {
                consumed = at + start - 1; // this one is read a byte at a time
                break;
            }
            if (!inRange(magnitude, negative)) {
                in.next = at + end;
                in.failed = true;
                return count;
            }
            into[count++] = signedValue(magnitude, negative);
            consumed = at + end - 1;
        }
        in.next = consumed + 1;
        if (first != 0 && count < wanted)
            break;
    }
    return count;
}

// Reads up to `wanted` items into `batch` (a table of the caller's own,
// which keeps a table's end out of the loop); returns how many.
std::size_t readBatch(RequestFile& in, std::int32_t* batch, std::size_t wanted)
{
    if (in.failed)
        return 0;
    std::size_t got = readNumbersInBulk(in, batch, wanted);
    // A number the bulk reader leaves is read on its own; without SSE2 a
    // few more with it, so that a stretch of longer numbers is not
    // classified again for every one of them.
    const std::size_t singly = got > 0 ? 0 : bulkTakesLongerNumbers ? 1 : std::min(wanted, singlyAfterBulk);
    for (std::size_t taken = 0; taken < singly && readNumber(in, batch[got]); ++taken)
        ++got;
    return got;
}

} // namespace

void readRequests(RequestFile& in)
{
    in = RequestFile{};
    in.opened = platform::openExisting(requestFileName, in.handle) == 0;
    in.failed = !in.opened;
    // Asked before anything is read, where moving back changes nothing.
    std::uint64_t size = 0;
    in.rereadable = in.opened && platform::sizeOf(in.handle, size) && platform::seekToStart(in.handle) == 0;
    in.next = in.end = block;
    block[0] = endOfTextMark;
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

bool canBeReadAgain(const RequestFile& in) { return in.rereadable; }

void rereadRequests(RequestFile& in)
{
    const RequestFile open{in.handle, in.opened, in.rereadable};
    in = open;
    in.next = in.end = block;
    block[0] = endOfTextMark;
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

} // namespace planner
