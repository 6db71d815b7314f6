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
#include <functional>
#include <new>

#include "batch_ring.h"
#include "byte_classes.h"
#include "latest_positions.h"
#include "planner.h"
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
// The sixteen bytes that end a number are loaded at once
// (valueOfDigitsEndingAt), so the block keeps room for them in front of it
// too.

// The file is read in large blocks straight into this buffer. The bytes
// read always end with endOfTextMark as a sentinel: it is neither white
// space, sign nor digit, so every scanning loop stops on it without testing
// the end, and only then asks whether it stopped at the end. A real 0x1A
// never stays in a block, because the block is cut in front of it.
unsigned char blockStorage[wholeDigitsBytes + requestBlockSize + blockSlack] = {};
unsigned char* const block = blockStorage + wholeDigitsBytes;

// How many of the eight bytes in `word` are digits before the first that is
// not, by a SWAR digit test: a byte is a digit when its high nibble is 3
// and adding 6 keeps it so. Adding 6 to a byte of 0xFA or more carries into
// the byte behind it, but such a byte is no digit, so the carry lands past
// the end of the digits.
unsigned leadingDigits(std::uint64_t word)
{
    constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t digitNibbles = 0x3030303030303030;
    const std::uint64_t notDigit =
        ((word & highNibbles) ^ digitNibbles) | (((word + 0x0606060606060606) & highNibbles) ^ digitNibbles);
    return notDigit == 0 ? static_cast<unsigned>(wordBytes) : static_cast<unsigned>(std::countr_zero(notDigit)) / 8;
}

struct RequestStream {
    platform::Handle handle = 0;
    bool opened = false;
    const unsigned char* next = block;
    const unsigned char* end = block;
    std::uint64_t bytesBeforeBlock = 0; // of the file, in the blocks before this one
    bool exhausted = false;             // no further block: end of file, read error or 0x1A
    bool failed = false;                // a read failed or met the end; all later reads fail
};

// How many bytes of the file the stream has taken.
std::uint64_t bytesTaken(const RequestStream& in)
{
    return in.bytesBeforeBlock + static_cast<std::uint64_t>(in.next - block);
}

// Loads the next block, as much as one read gives; false when there is
// none. A read error ends the text like the end of the file: the planner
// reports nothing about its input.
bool loadNextBlock(RequestStream& in)
{
    in.bytesBeforeBlock += static_cast<std::uint64_t>(in.end - block);
    std::int32_t got = 0;
    if (!in.exhausted && platform::readSome(in.handle, block, static_cast<std::int32_t>(requestBlockSize), got) != 0)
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
int peekRequestByte(RequestStream& in)
{
    if (in.next == in.end && !loadNextBlock(in))
        return -1;
    return *in.next;
}

bool fail(RequestStream& in)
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
bool readNumberSlowly(RequestStream& in, std::int32_t& into)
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
bool readNumber(RequestStream& in, std::int32_t& into)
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

// A window of numbers of up to four digits, as in a file of small items,
// is the simplest of all: each number is read from the four bytes where it
// starts, moved to the top of a 32-bit word (the bytes in front of it
// become leading zeros) and valued by SWAR pairwise combination: ten times
// each digit plus the next, then a hundred times each pair plus the next.
// Returns how many.
constexpr unsigned shortNumberDigits = 4;

bool runsShorterThan(std::uint64_t bits, unsigned length)
{
    std::uint64_t runs = bits;
    for (unsigned shift = 1; shift < length; ++shift)
        runs &= bits << shift;
    return runs == 0;
}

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
// the portable build leaves every other window to readNumber. (The portable
// forms of both are held to the plain ones all the same.)
constexpr bool bulkTakesLongerNumbers = fastpaths::sse2;
// How many numbers the portable build then reads on their own.
constexpr std::size_t singlyAfterBulk = 16;

std::size_t readNumbersInBulk(RequestStream& in, std::int32_t* into, std::size_t wanted)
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

// The table of requests is made room for at once for the items the file
// holds, so that it is rarely copied while it grows: when the first batch
// is in, and again whenever a batch has widened it. The table then has the
// width of the items, and the bytes the last batch took tell about how many
// items the rest of the file holds. Where a batch would not fit in the room
// made (the items came denser than those before), room is made again by
// the density of all the items read so far, rather than doubled. The
// estimate is taken a quarter higher, and it never exceeds the requests
// claimed nor what the file's bytes can hold (each item takes a digit and
// a separator), so that a file that claims more requests than it holds, or
// stops being numbers long before its end, takes room for no more items
// than it holds. A size that cannot be told, or room that the system will
// not give, leaves the table to grow as it goes.
struct RequestRoom {
    unsigned width = 0;             // of the table when room was last made
    std::uint64_t bytesBefore = 0;  // taken from the file before the last batch
    std::uint64_t bytesAtFirst = 0; // taken from the file before the first item
};

constexpr std::uint64_t roomSlack = 4096;

// `pending` items are read but not yet in the table.
void makeRoomForItems(const RequestStream& in, std::size_t pending, std::size_t batchItems, std::uint64_t batchBytes)
{
    std::uint64_t fileSize = 0;
    const std::uint64_t itemsRead = requests.size() + pending;
    const std::uint64_t taken = bytesTaken(in);
    if (in.failed || batchItems == 0 || batchBytes == 0 || requestCount <= 0 || !platform::sizeOf(in.handle, fileSize))
        return;
    const std::uint64_t bytesLeft = fileSize > taken ? fileSize - taken : 0;
    // In floating point, which no file's size can overflow; the bound is
    // exact.
    const double estimate =
        static_cast<double>(itemsRead) +
        1.25 * static_cast<double>(batchItems) * static_cast<double>(bytesLeft) / static_cast<double>(batchBytes) +
        static_cast<double>(roomSlack);
    const std::uint64_t bound = std::min(static_cast<std::uint64_t>(requestCount), itemsRead + bytesLeft / 2 + 1);
    const std::uint64_t mostItems =
        estimate < static_cast<double>(bound) ? static_cast<std::uint64_t>(estimate) : bound;
    if (mostItems > requests.oneByte.max_size())
        return;
    try {
        requests.reserve(static_cast<std::size_t>(mostItems));
    } catch (const std::bad_alloc&) {
    }
}

// Puts a batch of items, just read, into the table of requests, and makes
// room for the rest where the batch is the first, has widened the table,
// or would not fit in the room made.
bool appendToRequests(const RequestStream& in, RequestRoom& room, const std::int32_t* items, std::size_t count)
{
    const std::uint64_t taken = bytesTaken(in);
    const std::size_t held = requests.size();
    if (requests.width == room.width && held + count > requests.visit([](const auto& e) { return e.capacity(); }))
        makeRoomForItems(in, count, held + count, taken - room.bytesAtFirst);
    requests.append(items, count);
    if (requests.width != room.width) {
        makeRoomForItems(in, 0, count, taken - room.bytesBefore);
        room.width = requests.width;
    }
    room.bytesBefore = taken;
    return true;
}

} // namespace

namespace {

// Opens "rudeziv.in".
void openRequests(RequestStream& in)
{
    in.opened = platform::openExisting(requestFileName, in.handle) == 0;
    in.failed = !in.opened;
}

// Reads N and K from the start of the file (both 0 when they cannot be
// read).
void startReading(RequestStream& in)
{
    requestCount = 0;
    capacity = 0;
    block[0] = endOfTextMark;
    readNumber(in, requestCount);
    readNumber(in, capacity);
}

// Puts the stream back at the start of the file it has open, to read it
// again: the same file, whatever its name may name by now. A file that
// cannot go back reads as one whose first read failed.
void rewindRequests(RequestStream& in)
{
    in = RequestStream{in.handle, in.opened};
    in.failed = !in.opened || platform::seekToStart(in.handle) != 0;
}

// Whether the file is one that can be read again from its start: a regular
// file (never a pipe or a FIFO, whose bytes are gone once read) that lets
// its position be moved back.
bool canBeReadAgain(const RequestStream& in)
{
    std::uint64_t size = 0;
    return in.opened && platform::sizeOf(in.handle, size) && platform::seekToStart(in.handle) == 0;
}

void finishReading(RequestStream& in)
{
    if (in.opened)
        (void)platform::close(in.handle); // nothing was written: closing cannot lose anything
}

// Reads up to `wanted` items into `batch` (a table of the caller's own,
// which keeps a table's end out of the loop); returns how many, 0 once a
// read has failed. Once a read fails every later one fails without
// consuming anything, so the remaining rounds are skipped: those positions
// stay item 0.
std::size_t readBatch(RequestStream& in, std::int32_t* batch, std::size_t wanted)
{
    if (in.failed)
        return 0;
    std::size_t got = readNumbersInBulk(in, batch, wanted);
    // A number the bulk reader leaves is read on its own; in the portable
    // build a few more with it, so that a stretch of longer numbers is not
    // classified again for every one of them.
    const std::size_t singly = got > 0 ? 0 : bulkTakesLongerNumbers ? 1 : std::min(wanted, singlyAfterBulk);
    for (std::size_t taken = 0; taken < singly && readNumber(in, batch[got]); ++taken)
        ++got;
    return got;
}

constexpr std::size_t batchSize = 4096;
// The batches read on the counting thread, in static storage rather than
// on the stack, which a small stack limit leaves a program short of: the
// first batch, which decides how the file is counted, and the later ones.
std::int32_t firstBatch[batchSize];
std::int32_t laterBatch[batchSize];

// Hands the next items to `take` a batch at a time, in order, until `left`
// more are read, a read fails, or `take` says to stop (false is returned
// then).
template <typename Take>
bool readItems(RequestStream& in, std::uint32_t left, Take&& take)
{
    while (left > 0) {
        const std::size_t got = readBatch(in, laterBatch, std::min<std::size_t>(left, batchSize));
        if (got == 0)
            return true;
        if (!take(laterBatch, got))
            return false;
        left -= static_cast<std::uint32_t>(got);
    }
    return true;
}

// From this many items left on, the rest is read ahead on a thread of its
// own while it is counted: a request takes a few nanoseconds to read and a
// few to count, and the two then take the time of the slower one. Below it,
// starting the thread would cost more than it saves.
constexpr std::uint32_t readAheadFrom = std::uint32_t{1} << 18;

// The reading thread's loop: fills the ring's batches, each one made ready
// by `prepare` before it is handed over, until `left` items are read, a
// read fails or the counter stops. What `prepare` throws (it may run out of
// memory) ends the loop and goes to the counter through the ring.
template <typename Prepare>
void readAhead(RequestStream& in, std::uint32_t left, BatchRing& ring, Prepare& prepare)
{
    while (left > 0 && !in.failed) {
        std::int32_t* const batch = ring.batchToFill();
        if (batch == nullptr)
            break;
        std::size_t count = 0;
        while (count < BatchRing::batchItems && left > 0) {
            const std::size_t got =
                readBatch(in, batch + count, std::min<std::size_t>({left, batchSize, BatchRing::batchItems - count}));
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

// Hands the next `left` items to `count` in order, each batch first made
// ready by `prepare` (in place), until `count` says to stop (false is
// returned then) or the items are read. Where there are many and the
// system gives a thread, they are read and prepared on that thread while
// the batches before are counted.
template <typename Prepare, typename Count>
bool countTheRest(RequestStream& in, std::uint32_t left, Prepare&& prepare, Count&& count)
{
    BatchRing ring;
    auto readOnItsOwn = [&] { readAhead(in, left, ring, prepare); };
    platform::ThreadStart start{[](void* context) { (*static_cast<decltype(readOnItsOwn)*>(context))(); },
                                &readOnItsOwn};
    platform::ThreadHandle reader{};
    if (left < readAheadFrom || !platform::startThread(start, reader)) {
        return readItems(in, left, [&](std::int32_t* items, std::size_t got) {
            prepare(items, got);
            return count(items, got);
        });
    }
    // However the count ends (it may run out of memory), the reader stops
    // and is joined first.
    struct Joiner {
        BatchRing& ring;
        platform::ThreadHandle reader;
        ~Joiner()
        {
            ring.abandon();
            platform::joinThread(reader);
        }
    } joiner{ring, reader};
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

// The batches of the count of distinct items need no making ready.
void asRead(std::int32_t*, std::size_t) {}

bool allFromZeroTo65535(const std::int32_t* items, std::size_t count)
{
    return std::all_of(items, items + count, [](std::int32_t item) {
        return static_cast<std::uint32_t>(item) < PreviousRequests::directItems;
    });
}

} // namespace

void readRequests()
{
    RequestStream in;
    openRequests(in);
    startReading(in);
    requests.clear();
    RequestRoom room;
    room.bytesBefore = room.bytesAtFirst = bytesTaken(in);
    (void)readItems(
        in, static_cast<std::uint32_t>(std::max(requestCount, 0)),
        [&](const std::int32_t* items, std::size_t count) { return appendToRequests(in, room, items, count); });
    finishReading(in);
}

namespace {

// Counts the file that `in` has open, from its start; with `distinctFirst`,
// only the distinct items while they all fit, if the first ones do.
// Returns false when they came to more than the slots: the count is then
// still to be made, from the start.
bool readAndCount(RequestStream& in, bool distinctFirst)
{
    startReading(in);
    requests.clear();
    // Without slots every request misses, whatever the items are.
    if (capacity <= 0) {
        misses = std::max(requestCount, 0);
        return true;
    }
    // The first batch decides how the file is counted.
    auto left = static_cast<std::uint32_t>(std::max(requestCount, 0));
    std::int32_t* const first = firstBatch;
    const std::uint64_t bytesBeforeFirst = bytesTaken(in);
    const std::size_t got = left > 0 ? readBatch(in, first, std::min<std::size_t>(left, batchSize)) : 0;
    left -= static_cast<std::uint32_t>(got);
    if (got == 0 || !allFromZeroTo65535(first, got)) {
        RequestRoom room;
        room.bytesBefore = room.bytesAtFirst = bytesBeforeFirst;
        appendToRequests(in, room, first, got);
        (void)readItems(in, left, [&](const std::int32_t* items, std::size_t count) {
            return appendToRequests(in, room, items, count);
        });
        countFewestMisses();
        return true;
    }
    if (distinctFirst) {
        startCountingDistinct();
        if (countDistinctWhileTheyFit(first, got)) {
            const bool fit = countTheRest(in, left, asRead, countDistinctWhileTheyFit);
            return finishCountingDistinct() && fit;
        }
        (void)finishCountingDistinct(); // the first batch alone is more than the slots
    }
    startForwardCount();
    countForward(first, got);
    countTheRest(in, left, lookUpFits, [](const std::int32_t* fits, std::size_t count) {
        playFits(fits, count);
        return true;
    });
    finishForwardCount();
    return true;
}

} // namespace

void readAndCountRequests()
{
    RequestStream in;
    openRequests(in);
    // Closed however the count ends (it may run out of memory).
    struct Closer {
        RequestStream& in;
        ~Closer() { finishReading(in); }
    } closer{in};
    if (!readAndCount(in, canBeReadAgain(in))) {
        rewindRequests(in);
        (void)readAndCount(in, false);
    }
}

} // namespace planner
