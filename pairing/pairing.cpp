// dadora's walk over the run.
//
// Algorithm, in its plain form (tests/pairing_reference.h transcribes it
// step by step, and tests/pairing_test.cpp holds this file to it):
//
//     product = 1, openCount = 0
//     for each of the 2N characters (26 for each one past the file's end):
//         if it is ">":  openCount = openCount + 1
//         otherwise:     product = product * openCount mod 10007
//                        openCount = openCount - 1
//
// The fast form takes the characters 64 at a time, a round of sixteen
// groups of four. What a group multiplies the product by depends only on
// openCount modulo 10007 where the group begins and on which of its
// characters are ">" (its pattern, found by round_patterns.h): a table row
// for each remainder holds that product for every pattern, as its discrete
// logarithm (its exponent to a primitive root), so that a group costs one
// lookup and one addition, and the run one exponentiation. The first
// characters of a run and the few behind its last round are taken one at a
// time; characters past the end of the file are all 26, whose product has a
// closed form.
#include "pairing.h"

#include <array>
#include <bit>
#include <cassert>
#include <span>

#include "round_patterns.h"
#include "textfiles/textfiles.h"

namespace pairing {

using textfiles::GuardPoint;

std::int32_t product = 0;

namespace {

constexpr std::int32_t modulus = 10007;

// Each place that checks for a failure, as the report names it.
constexpr GuardPoint inputOpened{0x0001, 0x0021};
constexpr GuardPoint countRead{0x0001, 0x003E};
constexpr GuardPoint characterRead{0x0001, 0x0075};
constexpr GuardPoint inputClosed{0x0001, 0x00A8};
constexpr GuardPoint outputOpened{0x0001, 0x00D3};
constexpr GuardPoint productWritten{0x0001, 0x00F2};
constexpr GuardPoint outputClosed{0x0001, 0x0109};

// openCount's remainder after a move from `remainder` of at most one
// modulus either way.
std::int32_t movedRemainder(std::int32_t remainder, std::int32_t move)
{
    std::int32_t moved = remainder + move;
    moved += moved < 0 ? modulus : 0;
    moved -= moved >= modulus ? modulus : 0;
    assert(moved >= 0 && moved < modulus);
    return moved;
}

// A group is four characters, a round sixteen groups. A group's pattern
// has bit i set when its character i is not ">".
constexpr std::size_t groupLength = 4;
constexpr std::size_t roundGroups = roundLength / groupLength;
constexpr std::size_t groupPatterns = std::size_t{1} << groupLength;

// Products are kept as discrete logarithms to the base 5, a primitive root
// of the prime 10007: every remainder other than 0 is 5^e for exactly one
// exponent e from 0 to 10005, and a product is 5 raised to the sum of its
// factors' exponents, modulo 10006. So a group's product is one addition,
// and the one multiplication waits until the walk ends.
constexpr std::int32_t primitiveRoot = 5;
constexpr std::int32_t exponentModulus = modulus - 1;
// What stands for the exponent of 0, which has none: larger than the sum
// of a round's exponents otherwise, so that one comparison a round finds
// it, and small enough that a round's sum with it stays within 32 bits.
constexpr std::uint32_t zeroExponent = std::uint32_t{1} << 20;
static_assert(roundGroups * (exponentModulus - 1) < zeroExponent);

// 5 is a primitive root: its powers reach 1 again only after all 10006.
static_assert([] {
    std::int32_t power = primitiveRoot;
    for (std::int32_t exponent = 1; exponent < exponentModulus; ++exponent, power = power * primitiveRoot % modulus)
        if (power == 1)
            return false;
    return power == 1;
}());

constexpr std::array<std::uint32_t, modulus> exponentsOf = [] {
    std::array<std::uint32_t, modulus> exponents{};
    exponents[0] = zeroExponent;
    std::int32_t power = 1;
    for (std::int32_t exponent = 0; exponent < exponentModulus; ++exponent) {
        exponents[static_cast<std::size_t>(power)] = static_cast<std::uint32_t>(exponent);
        power = power * primitiveRoot % modulus;
    }
    return exponents;
}();

// 5^exponent modulo 10007, by repeated squaring.
std::uint64_t powerOfPrimitiveRoot(std::uint64_t exponent)
{
    std::uint64_t power = 1;
    for (std::uint64_t base = primitiveRoot; exponent != 0; exponent >>= 1, base = base * base % modulus)
        if ((exponent & 1) != 0)
            power = power * base % modulus;
    return power;
}

// The exponent of the product of two factors with these exponents.
std::uint32_t exponentOfProduct(std::uint32_t left, std::uint32_t right)
{
    assert((left < exponentModulus || left == zeroExponent) && (right < exponentModulus || right == zeroExponent));
    if (left == zeroExponent || right == zeroExponent)
        return zeroExponent;
    const std::uint32_t sum = left + right;
    return sum >= exponentModulus ? sum - exponentModulus : sum;
}

// Row r + rowMargin holds, for each pattern, the exponent of the product of
// the factors of a group of that pattern begun with openCount congruent to
// r. The rows run past both ends of 0 .. 10006 (a row beyond them is the
// row of the same remainder), so that the groups of a round can move freely
// and the remainder is brought back into range once a round. The table is
// small enough (650 KB) for the processor's second cache, and the rows near
// openCount for its first.
constexpr std::int32_t rowMargin = 64;
constexpr auto roundReach = static_cast<std::int32_t>((roundGroups - 1) * groupLength);
static_assert(roundReach <= rowMargin, "a round's groups stay within the margin");
constexpr std::size_t tableRows = std::size_t{modulus} + 2 * std::size_t{rowMargin};
using ExponentRow = std::uint32_t[groupPatterns];

// Rows are filled when first reached. These say which: for a row, and for
// a remainder, whether every row that a round begun there can reach is.
constinit bool rowFilled[tableRows] = {};
constinit bool roundRowsFilled[modulus] = {};
constinit ExponentRow exponentRows[tableRows] = {};

// Fills the row of `remainder` by doubling: a pattern whose highest bit is
// bit k is the pattern of the k characters below it (`before`) and the
// factor of character k, at which openCount stands k - 2 popcount(before)
// from where the group began.
void fillRow(std::uint32_t* row, std::int32_t remainder)
{
    row[0] = 0; // no factor: the product 1
    for (std::size_t bit = 0; bit < groupLength; ++bit) {
        const std::size_t half = std::size_t{1} << bit;
        for (std::size_t before = 0; before < half; ++before) {
            const std::int32_t openCountMove = static_cast<std::int32_t>(bit) - 2 * std::popcount(before);
            const std::int32_t factor = movedRemainder(remainder, openCountMove);
            row[half + before] = exponentOfProduct(row[before], exponentsOf[static_cast<std::size_t>(factor)]);
        }
    }
}

// Fills every row that a round begun at `remainder` can reach. Kept out of
// the walk's loop, which calls it seldom, so that the loop keeps its values
// in registers.
[[gnu::noinline, gnu::cold]] void fillRoundRows(std::int32_t remainder)
{
    for (std::int32_t move = -roundReach; move <= roundReach; ++move) {
        const std::int32_t rowIndex = remainder + rowMargin + move;
        if (!rowFilled[rowIndex]) {
            fillRow(exponentRows[rowIndex], movedRemainder(remainder, move));
            rowFilled[rowIndex] = true;
        }
    }
    roundRowsFilled[remainder] = true;
}

// How far a group of each pattern moves the walk in the table, in entries:
// a row for every ">", back one for every other character.
constexpr std::array<std::ptrdiff_t, groupPatterns> groupEntrySteps = [] {
    std::array<std::ptrdiff_t, groupPatterns> steps{};
    for (std::size_t pattern = 0; pattern < groupPatterns; ++pattern)
        steps[pattern] = (static_cast<std::ptrdiff_t>(groupLength) - std::ptrdiff_t{2} * std::popcount(pattern)) *
                         static_cast<std::ptrdiff_t>(groupPatterns);
    return steps;
}();

struct RoundTaken {
    // The sum of the exponents of the round's groups: zeroExponent or more
    // when one of them is 0.
    std::uint32_t exponents;
    // The round's ">" less its other characters.
    std::int32_t openCountMove;
};

// The round of 64 characters with `patterns`, begun at openCount congruent
// to `remainder`, whose rows are filled. Each lookup's place in the row is
// found from the patterns alone, so the lookups of a round do not wait on
// one another.
RoundTaken takeRound(std::uint64_t patterns, std::int32_t remainder)
{
    assert(remainder >= 0 && remainder < modulus && roundRowsFilled[remainder]);
    const std::uint32_t* const start = exponentRows[remainder + rowMargin];
    std::ptrdiff_t entry = 0;
    std::uint32_t exponents = 0;
    for (std::size_t group = 0; group < roundGroups; ++group) {
        const std::size_t pattern = (patterns >> (group * groupLength)) & (groupPatterns - 1);
        exponents += start[entry + static_cast<std::ptrdiff_t>(pattern)];
        entry += groupEntrySteps[pattern];
    }
    return {exponents, static_cast<std::int32_t>(entry / static_cast<std::ptrdiff_t>(groupPatterns))};
}

// The walk so far. The product is `product` times 5^exponents, modulo
// 10007; openCount is also kept modulo 10007.
struct Walk {
    std::uint64_t product = 1;
    std::uint64_t exponents = 0;
    std::int64_t openCount = 0;
    std::int32_t remainder = 0;
    // The first characters are taken one at a time: the rows of the table
    // cost more to fill than a short run saves by them.
    std::size_t singly = std::size_t{1} << 12;
};

std::uint64_t productOf(const Walk& walk)
{
    assert(walk.product < modulus);
    return walk.product * powerOfPrimitiveRoot(walk.exponents % exponentModulus) % modulus;
}

void takeOne(Walk& walk, std::uint8_t character)
{
    if (character == opening) {
        ++walk.openCount;
        walk.remainder = movedRemainder(walk.remainder, 1);
    } else {
        walk.product = walk.product * static_cast<std::uint64_t>(walk.remainder) % modulus;
        --walk.openCount;
        walk.remainder = movedRemainder(walk.remainder, -1);
    }
}

// Takes whole rounds from `next` while 64 characters are left before `end`,
// or until a factor is 0: then the product is 0 for good, and the rest of
// the characters change nothing.
void takeRounds(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    std::uint64_t exponents = walk.exponents;
    std::int32_t remainder = walk.remainder;
    std::int64_t moved = 0;
    for (; end - next >= static_cast<std::ptrdiff_t>(roundLength); next += roundLength) {
        if (!roundRowsFilled[remainder]) [[unlikely]]
            fillRoundRows(remainder);
        const RoundTaken taken = takeRound(roundPatterns(next), remainder);
        if (taken.exponents >= zeroExponent) {
            walk.product = 0;
            next = end;
            return;
        }
        exponents += taken.exponents;
        moved += taken.openCountMove;
        remainder = movedRemainder(remainder, taken.openCountMove);
    }
    walk.exponents = exponents;
    walk.openCount += moved;
    walk.remainder = remainder;
}

void take(Walk& walk, std::span<const std::uint8_t> characters)
{
    if (walk.product == 0)
        return;
    const std::uint8_t* next = characters.data();
    const std::uint8_t* const end = next + characters.size();
    for (; walk.singly > 0 && next != end; --walk.singly, ++next)
        takeOne(walk, *next);
    takeRounds(walk, next, end);
    for (; next != end; ++next)
        takeOne(walk, *next);
}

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

// The product of the 2N characters that follow in `input`, limit being 2N.
std::int64_t walkRun(textfiles::TextFile& input, std::int64_t limit)
{
    Walk walk;
    std::int64_t read = 0;
    while (read < limit) {
        if (textfiles::endOfFileReached(input))
            return multiplyByFallingFactors(static_cast<std::int64_t>(productOf(walk)), walk.openCount, limit - read);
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
        take(walk, characters);
        read += static_cast<std::int64_t>(characters.size());
    }
    return static_cast<std::int64_t>(productOf(walk));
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
    const std::int64_t limit = std::int64_t{pairCount} * 2;
    product = static_cast<std::int32_t>(walkRun(input, limit));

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
