// The bulk reader of rudeziv's request file: sixty-four bytes at a time,
// written once and made for each form of the byte classes (byte_classes.h)
// that reads them: the build's own, the AVX2 one where the processor has it
// (read_requests.cpp chooses), and the AVX2 one against SIMDe's portable
// intrinsics for the tests.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "byte_classes.h"
#include "read_requests.h"
#include "swar.h"

namespace planner {

// Neither the limit nor the value of a number takes a branch on its sign:
// in a file of random items that would be a coin toss no processor foresees.
inline bool inRange(std::uint64_t magnitude, bool negative)
{
    return magnitude <= (std::uint64_t{1} << 31) - 1 + static_cast<std::uint64_t>(negative);
}

inline std::int32_t signedValue(std::uint64_t magnitude, bool negative)
{
    // Negated as two's complement by a mask, for the same reason.
    const std::uint64_t flip = std::uint64_t{0} - static_cast<std::uint64_t>(negative);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>((magnitude ^ flip) - flip));
}

// Sixty-four bytes at a time. Each byte is a digit, white space, a sign or
// something else, and the numbers are the runs of digits and signs: their
// first and last bytes are found for the whole window at once, and each
// number is then read from where it starts, so that no number waits for the
// one before it.
constexpr std::ptrdiff_t windowBytes = classWindowBytes;
// The window, and the two words that the last number in it may load.
constexpr std::ptrdiff_t bulkBytes = windowBytes + 2 * digitWordBytes;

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
inline WindowNumbers numbersInWindow(const ByteClasses& classes)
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
inline bool runsShorterThan(std::uint64_t bits, unsigned length)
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
inline std::size_t readShortNumbers(const unsigned char* at, const WindowNumbers& window, std::int32_t* into)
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
template <ByteClasses (*Classify)(const unsigned char*), std::uint64_t (*ValueOfDigits)(const unsigned char*, unsigned),
          bool TakesLongerNumbers>
std::size_t readNumbersInBulk(RequestFile& in, std::int32_t* into, std::size_t wanted)
{
    std::size_t count = 0;
    while (count < wanted && !in.failed && in.end - in.next >= bulkBytes) {
        const unsigned char* const at = in.next;
        const ByteClasses classes = Classify(at);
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
        if (!TakesLongerNumbers)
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
                magnitude = ValueOfDigits(at + end, digits);
            } else {
                consumed = at + start - 1; // this one is read a byte at a time
                break;
            }
            if (!inRange(magnitude, negative)) {
                in.next = at + end;
                in.failed = in.malformed = true;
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

} // namespace planner
