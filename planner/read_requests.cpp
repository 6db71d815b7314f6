// Reading "rudeziv.in": decimal numbers separated by white space, the byte
// 0x1A ending the text, and a failure that is sticky for the rest of the file.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "planner.h"

namespace planner {
namespace {

constexpr const char* requestFileName = "rudeziv.in";
constexpr unsigned char endOfTextMark = 0x1A;
// Any magnitude above 2^31 is out of range whatever the sign, so the
// accumulated value saturates here and never overflows.
constexpr std::uint64_t magnitudeCeiling = (std::uint64_t{1} << 31) + 1;

constexpr std::array<bool, 256> whiteSpaceBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned char byte : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20})
        table[byte] = true;
    return table;
}();

// Digits are taken eight at a time: that many bytes are loaded at once, so
// the block keeps room for them behind its sentinel.
constexpr std::size_t wordBytes = 8;
constexpr std::uint64_t powersOfTen[wordBytes + 1] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The file is taken in large blocks straight into this buffer; the number
// scanner never goes to the C library per byte. The block always ends with
// endOfTextMark as a sentinel: it is neither white space, sign nor digit, so
// every scanning loop stops on it without testing the block's end, and only
// then asks whether it stopped at the end. A real 0x1A never stays in a
// block, because the block is cut in front of it.
unsigned char block[readBlockSize + wordBytes] = {endOfTextMark};

// Eight bytes, the first of them lowest.
std::uint64_t loadWord(const unsigned char* bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, wordBytes);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// How many of the eight bytes in `word` are digits before the first that is
// not. A byte is a digit when its high nibble is 3 and adding 6 keeps it so.
// Adding 6 to a byte of 0xFA or more carries into the byte behind it, but
// such a byte is no digit, so the carry lands past the end of the digits.
unsigned leadingDigits(std::uint64_t word)
{
    constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t digitNibbles = 0x3030303030303030;
    const std::uint64_t notDigit =
        ((word & highNibbles) ^ digitNibbles) | (((word + 0x0606060606060606) & highNibbles) ^ digitNibbles);
    return notDigit == 0 ? static_cast<unsigned>(wordBytes) : static_cast<unsigned>(std::countr_zero(notDigit)) / 8;
}

// The value of the first `count` (1 to 8) digits of `word`. They are moved
// to the top, so that the zero bytes in front read as leading zeros, and
// combined pairwise: digits into pairs, pairs into fours, fours into eight.
std::uint64_t digitsValue(std::uint64_t word, unsigned count)
{
    word <<= 8 * (wordBytes - count);
    word = (word & 0x0F0F0F0F0F0F0F0F) * (10 * 256 + 1) >> 8;
    word = (word & 0x00FF00FF00FF00FF) * (100 * 65536 + 1) >> 16;
    return (word & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1) >> 32;
}

struct RequestStream {
    std::FILE* file = nullptr;
    const unsigned char* next = block;
    const unsigned char* end = block;
    bool exhausted = false; // no further block: end of file, read error or 0x1A
    bool failed = false;    // a read failed or met the end; all later reads fail
};

// Loads the next block; false when there is none. A read error ends the text
// like the end of the file: the planner reports nothing about its input.
bool refill(RequestStream& in)
{
    std::size_t got = 0;
    if (!in.exhausted) {
        got = std::fread(block, 1, readBlockSize, in.file);
        if (got < readBlockSize)
            in.exhausted = true;
        if (const void* mark = std::memchr(block, endOfTextMark, got)) {
            got = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - block);
            in.exhausted = true;
        }
    }
    block[got] = endOfTextMark;
    in.next = block;
    in.end = block + got;
    return got > 0;
}

// Reads one number into `into`; on failure `into` is left as it was and
// every later read of the stream fails too.
bool readNumber(RequestStream& in, std::int32_t& into)
{
    if (in.failed)
        return false;
    for (;;) {
        while (whiteSpaceBytes[*in.next])
            ++in.next;
        if (in.next != in.end)
            break;
        if (!refill(in)) {
            in.failed = true;
            return false;
        }
    }
    const bool negative = *in.next == '-';
    if (negative || *in.next == '+')
        ++in.next;

    std::uint64_t magnitude = 0;
    bool anyDigit = false;
    for (;;) {
        const std::uint64_t word = loadWord(in.next);
        const unsigned count = leadingDigits(word);
        if (count > 0) {
            magnitude = std::min(magnitude * powersOfTen[count] + digitsValue(word, count), magnitudeCeiling);
            in.next += count;
            anyDigit = true;
            if (count == wordBytes)
                continue;
        }
        if (in.next != in.end || !refill(in))
            break;
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (!anyDigit || magnitude > limit) {
        in.failed = true;
        return false;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    into = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// Makes room at once for as many items as the file can hold (each takes a
// digit and a separator), so that the table is never copied while it grows.
// Only what the items fill is ever touched. A size that cannot be told, or
// room that the system will not give (the file may stop being numbers long
// before its end), leaves the table to grow as it goes.
void reserveForItems(const RequestStream& in)
{
    std::error_code unknown;
    const std::uintmax_t fileSize = std::filesystem::file_size(requestFileName, unknown);
    if (in.failed || unknown || requestCount <= 0)
        return;
    const std::uintmax_t mostItems =
        std::min<std::uintmax_t>(static_cast<std::uintmax_t>(requestCount), fileSize / 2 + 1);
    if (mostItems > requests.max_size())
        return;
    try {
        requests.reserve(static_cast<std::size_t>(mostItems));
    } catch (const std::bad_alloc&) {
    }
}

} // namespace

void readRequests()
{
    RequestStream in;
    in.file = std::fopen(requestFileName, "rb");
    if (in.file == nullptr)
        in.failed = true;
    else
        (void)std::setvbuf(in.file, nullptr, _IONBF, 0); // without it, reads still work, through a copy
    block[0] = endOfTextMark;

    readNumber(in, requestCount);
    readNumber(in, capacity);
    requests.clear();
    reserveForItems(in);
    // Once a read fails every later one fails without consuming anything, so
    // the remaining rounds are skipped: those positions stay item 0.
    std::int32_t item = 0;
    for (std::int32_t position = 0; position < requestCount && readNumber(in, item); ++position)
        requests.push_back(item);

    if (in.file != nullptr)
        (void)std::fclose(in.file); // nothing was written: closing cannot lose anything
}

} // namespace planner
