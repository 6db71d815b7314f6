#include "pairing.h"

#include <array>
#include <bit>
#include <cstring>
#include <span>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host_calls.h"
#include "textfiles/textfiles.h"

namespace pairing {

using textfiles::GuardPoint;

std::int32_t product = 0;

namespace {

constexpr std::int64_t modulus = 10007;
constexpr std::uint8_t opening = '>';

// Each place that checks for a failure, as the report names it.
constexpr GuardPoint inputOpened{0x0001, 0x0021};
constexpr GuardPoint countRead{0x0001, 0x003E};
constexpr GuardPoint characterRead{0x0001, 0x0075};
constexpr GuardPoint inputClosed{0x0001, 0x00A8};
constexpr GuardPoint outputOpened{0x0001, 0x00D3};
constexpr GuardPoint productWritten{0x0001, 0x00F2};
constexpr GuardPoint outputClosed{0x0001, 0x0109};

// Characters are taken in groups of eight. What a group multiplies the
// product by depends only on openCount modulo 10007 where the group begins
// and on which of its characters are not ">": the factors are that
// remainder plus small offsets. So each group costs one lookup in a table
// of those products, one multiplication and one step of the remainder,
// whatever its characters.
constexpr std::size_t groupLength = 8;
constexpr std::size_t groupPatterns = std::size_t{1} << groupLength;
// A pattern has bit i set when character i of the group is not ">".
using GroupPattern = std::uint8_t;

// groupProducts[r + rowMargin][pattern]: the product, modulo 10007, of the
// factors of a group of that pattern begun with openCount congruent to r. A row is
// filled when the walk first begins a group at its remainder, so a short
// run touches only a few of the table's 5 MB. A row not yet filled is all
// zero, and a filled one begins with 1 (no factor at all).
//
// The rows run past both ends of 0 .. 10006 (a row beyond them is the row of
// the same remainder), so that within a few groups the remainder can move
// freely and is brought back into range only once for all of them.
constexpr std::int32_t rowMargin = 64;
constexpr std::size_t tableRows = static_cast<std::size_t>(modulus) + 2 * static_cast<std::size_t>(rowMargin);
using ProductRow = std::uint16_t[groupPatterns];
constinit ProductRow productsInProgram[tableRows] = {};
ProductRow* groupProducts = productsInProgram;

// The rows are given memory a 4 KiB page (eight rows) at a time as the walk
// reaches them, and on a virtual machine each page costs microseconds: a
// long run that reaches them all spent a tenth of its time on that. For a
// run this long the table is moved to room in large pages, which costs one
// step of about as much as 70 small pages for each 2 MiB reached.
constexpr std::int64_t largePageRun = std::int64_t{1} << 24;

// Moves the table, still empty, to room in large pages, once per process;
// if the system refuses, it stays where it is.
void useLargePagesFor(std::int64_t runLength)
{
    if (groupProducts != productsInProgram || runLength < largePageRun)
        return;
    void* room = platform::calls.takeZeroedRoom(sizeof productsInProgram);
    if (room == nullptr)
        return;
    groupProducts = static_cast<ProductRow*>(room);
}

// How far a group of each pattern moves the walk in the table: a row for
// every ">", back one for every other character.
constexpr std::array<std::ptrdiff_t, groupPatterns> groupRowSteps = [] {
    std::array<std::ptrdiff_t, groupPatterns> steps{};
    for (std::size_t pattern = 0; pattern < groupPatterns; ++pattern)
        steps[pattern] =
            (static_cast<std::ptrdiff_t>(groupLength) - 2 * static_cast<std::ptrdiff_t>(std::popcount(pattern))) *
            static_cast<std::ptrdiff_t>(groupPatterns);
    return steps;
}();

// For each pattern: the pattern without its highest bit, and where openCount
// stands, against the group's start, at the character of that bit: `last`
// characters are taken, of which popcount(before) were not ">".
struct PatternStep {
    std::uint8_t before;
    std::int8_t offset;
};
constexpr std::array<PatternStep, groupPatterns> patternSteps = [] {
    std::array<PatternStep, groupPatterns> steps{};
    for (std::size_t pattern = 1; pattern < groupPatterns; ++pattern) {
        const auto last = static_cast<int>(std::bit_width(pattern)) - 1;
        const std::size_t before = pattern ^ (std::size_t{1} << last);
        steps[pattern] = {static_cast<std::uint8_t>(before),
                          static_cast<std::int8_t>(last - 2 * std::popcount(before))};
    }
    return steps;
}();

// Each pattern's product is the product of the pattern without its highest
// bit, times the factor of that last character other than ">".
void fillRow(std::uint16_t* row)
{
    const auto rowIndex = static_cast<std::int32_t>((row - groupProducts[0]) / groupPatterns);
    const std::int32_t remainder = (rowIndex - rowMargin + static_cast<std::int32_t>(modulus)) % modulus;
    row[0] = 1;
    for (std::size_t pattern = 1; pattern < groupPatterns; ++pattern) {
        const PatternStep step = patternSteps[pattern];
        std::int32_t factor = remainder + step.offset; // within a group of 0 .. modulus - 1
        factor += factor < 0 ? static_cast<std::int32_t>(modulus) : 0;
        factor -= factor >= modulus ? static_cast<std::int32_t>(modulus) : 0;
        row[pattern] =
            static_cast<std::uint16_t>(std::uint64_t{row[step.before]} * static_cast<std::uint64_t>(factor) % modulus);
    }
}

// A round is eight groups: 64 characters.
constexpr std::size_t roundGroups = 8;
constexpr std::size_t roundLength = roundGroups * groupLength;

// The patterns of the eight groups of 64 characters, group k's in byte k:
// bit i is set when byte i is not ">".
std::uint64_t roundPatterns(const std::uint8_t* bytes)
{
#if defined(__SSE2__)
    const __m128i openings = _mm_set1_epi8(static_cast<char>(opening));
    const auto isOpening = [&](const std::uint8_t* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, openings))));
    };
    return ~(isOpening(bytes) | isOpening(bytes + 16) << 16 | isOpening(bytes + 32) << 32 |
             isOpening(bytes + 48) << 48);
#else
    // Each byte is compared exactly: the high bit of ((b & 0x7F) + 0x7F) | b
    // is set unless b is zero, and the bytes are first made zero where they
    // hold ">".
    constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t highBits = 0x8080808080808080;
    std::uint64_t patterns = 0;
    for (std::size_t group = 0; group < roundGroups; ++group) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + group * groupLength, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        const std::uint64_t differences = word ^ (lowSevenBits / 0x7F * opening);
        const std::uint64_t notOpening = (((differences & lowSevenBits) + lowSevenBits) | differences) & highBits;
        // Gathers the eight high bits, byte i's to bit i, into the top byte.
        patterns |= ((notOpening >> 7) * 0x0102040810204080 >> 56) << (8 * group);
    }
    return patterns;
#endif
}

// The walk so far: the product, openCount, and openCount modulo 10007.
struct Walk {
    std::uint64_t product = 1;
    std::int64_t openCount = 0;
    std::int32_t remainder = 0;

    // One character at a time, for what is left over from whole groups.
    void takeOne(std::uint8_t character)
    {
        if (character == opening) {
            ++openCount;
            remainder = remainder + 1 == modulus ? 0 : remainder + 1;
        } else {
            product = product * static_cast<std::uint64_t>(remainder) % modulus;
            --openCount;
            remainder = remainder == 0 ? modulus - 1 : remainder - 1;
        }
    }

    // The first characters are taken one at a time: a table row costs more
    // to fill than a short run saves by it.
    std::size_t singly = std::size_t{1} << 16;

    void take(std::span<const std::uint8_t> characters)
    {
        const std::uint8_t* next = characters.data();
        const std::uint8_t* const end = next + characters.size();
        for (; singly > 0 && next != end; --singly, ++next)
            takeOne(*next);
        // Products and remainders are below 2^14, so the running product
        // times three reduced round products stays within 64 bits.
        //
        // The remainder steps through the eight groups of a round in the
        // table's margin and is brought back into range once for all of
        // them. A round's products are multiplied and reduced on their own,
        // four at a time, so that the running product waits on one
        // multiplication a round and is reduced only every third round.
        constexpr int roundsPerReduction = 3;
        std::uint64_t current = product;
        std::int32_t at = remainder;
        std::int64_t moved = 0;
        for (int round = 0; end - next >= static_cast<std::ptrdiff_t>(roundLength); next += roundLength) {
            const std::uint64_t patterns = roundPatterns(next);
            std::uint16_t* const start = groupProducts[at + rowMargin];
            std::uint16_t* row = start;
            unsigned group = 0;
            const auto groupFactor = [&] {
                const auto pattern = static_cast<GroupPattern>(patterns >> (8 * group++));
                if (row[0] == 0)
                    fillRow(row);
                const std::uint64_t factor = row[pattern];
                row += groupRowSteps[pattern];
                return factor;
            };
            const auto fourFactors = [&] {
                const std::uint64_t first = groupFactor();
                const std::uint64_t second = groupFactor();
                const std::uint64_t third = groupFactor();
                const std::uint64_t fourth = groupFactor();
                return (first * second) * (third * fourth) % modulus;
            };
            const std::uint64_t firstHalf = fourFactors();
            const std::uint64_t secondHalf = fourFactors();
            const auto move = static_cast<std::int32_t>((row - start) / static_cast<std::ptrdiff_t>(groupPatterns));
            moved += move;
            at += move;
            at += at < 0 ? modulus : 0;
            at -= at >= modulus ? modulus : 0;
            current *= firstHalf * secondHalf % modulus;
            if (++round == roundsPerReduction) {
                current %= modulus;
                round = 0;
            }
        }
        current %= modulus;
        product = current;
        openCount += moved;
        remainder = at;
        for (; next != end; ++next)
            takeOne(*next);
    }
};
// The product after `remaining` more characters that are all not ">", as
// at the end of the file: it is multiplied by openCount, openCount - 1, and
// so on. Once a factor is 0 the product stays 0, and among 10007
// consecutive positive factors one is a multiple of the modulus.
std::int64_t multiplyByFallingFactors(std::int64_t current, std::int64_t openCount, std::int64_t remaining)
{
    if (current == 0 || remaining > openCount || remaining >= modulus)
        return 0;
    for (std::int64_t factor = openCount; factor > openCount - remaining; --factor)
        current = current * factor % modulus;
    return current;
}

} // namespace

void readSequence()
{
    textfiles::TextFile input;
    textfiles::assignFile(input, "dadora.in");
    textfiles::openForReading(input);
    textfiles::verifyIo(inputOpened);
    const std::int32_t pairCount = textfiles::readLongInteger(input);
    textfiles::endReadLine(input);
    textfiles::verifyIo(countRead);

    // 64 bits throughout: 2N characters for any 32-bit N, and a product that
    // never wraps (it stays below the modulus, and openCount below 2^33).
    Walk walk;
    const std::int64_t limit = std::int64_t{pairCount} * 2;
    useLargePagesFor(limit);
    std::int64_t read = 0;
    std::int64_t current = 1;
    for (;;) {
        if (read >= limit) {
            current = static_cast<std::int64_t>(walk.product);
            break;
        }
        if (textfiles::endOfFileReached(input)) {
            current = multiplyByFallingFactors(static_cast<std::int64_t>(walk.product), walk.openCount, limit - read);
            break;
        }
        // The characters already in the buffer go in one sweep; each of them
        // is a readChar that cannot fail.
        std::span<const std::uint8_t> characters =
            textfiles::takeBufferedBytes(input, static_cast<std::size_t>(limit - read));
        std::uint8_t character = 0;
        if (characters.empty()) {
            character = textfiles::readChar(input);
            characters = {&character, 1};
        }
        textfiles::verifyIo(characterRead);
        walk.take(characters);
        read += static_cast<std::int64_t>(characters.size());
    }
    product = static_cast<std::int32_t>(current);

    textfiles::closeFile(input);
    textfiles::verifyIo(inputClosed);
}

void writeProduct()
{
    textfiles::TextFile output;
    textfiles::assignFile(output, "dadora.out");
    textfiles::openForWriting(output);
    textfiles::verifyIo(outputOpened);
    textfiles::writeInteger(output, product, 0);
    textfiles::endWriteLine(output);
    textfiles::verifyIo(productWritten);
    textfiles::closeFile(output);
    textfiles::verifyIo(outputClosed);
}

} // namespace pairing
