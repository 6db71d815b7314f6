// Reading "rudeziv.in": decimal numbers separated by white space, the byte
// 0x1A ending the text, and a failure that is sticky for the rest of the file.
#include <array>
#include <cstdio>
#include <cstring>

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

// The block always ends with endOfTextMark as a sentinel: it is neither white
// space, sign nor digit, so every scanning loop stops on it without testing
// the block's end, and only then asks whether it stopped at the end. A real
// 0x1A never stays in a block, because the block is cut in front of it.
// The file is taken in large blocks straight into this buffer; the number
// scanner never goes to the C library per byte.
unsigned char block[readBlockSize + 1] = {endOfTextMark};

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
        const unsigned char* digitsStart = in.next;
        for (unsigned digit; (digit = static_cast<unsigned>(*in.next) - '0') < 10; ++in.next) {
            magnitude = magnitude * 10 + digit;
            if (magnitude > magnitudeCeiling)
                magnitude = magnitudeCeiling;
        }
        anyDigit = anyDigit || in.next != digitsStart;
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
    // Once a read fails every later one fails without consuming anything, so
    // the remaining rounds are skipped: those positions stay item 0.
    std::int32_t item = 0;
    for (std::int32_t position = 0; position < requestCount && readNumber(in, item); ++position)
        requests.push_back(item);

    if (in.file != nullptr)
        (void)std::fclose(in.file); // nothing was written: closing cannot lose anything
}

} // namespace planner
