// dadora's walk over the run, and its file input and output.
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
// The walk takes the characters of each read in whole rounds of 64, by the
// form chosen while the program starts (walkForm): the factor window
// (window_rounds.h) in AVX-512 where the processor has its byte
// permutations, in AVX2 where it has AVX2, and elsewhere the table of group
// products (group_table.h). Every form keeps the product
// as its discrete logarithm (exponents.h), so that the run costs one
// exponentiation at its end. Characters are taken alone only where a round
// cannot be: the first few, where the group table's rows cost more to fill
// than a short run saves by them, and those left at the end of the walk. The
// few a read leaves behind its last round are carried over to begin a round
// with the next read's. Characters past the end of the file are all 26,
// whose product has a closed form.
#include "pairing.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <span>

#include "exponents.h"
#include "group_table.h"
#include "round_patterns.h"
#include "textfiles/textfiles.h"
#include "window_rounds.h"

namespace pairing {

using textfiles::GuardPoint;

std::int32_t product = 0;

namespace {

constexpr WalkForm byGroupTable{groupTableRounds, groupTableFirstAlone};

} // namespace

WalkForm walkForm = BATCHCOUNTERS_PROCESSOR_FORM(
    fastpaths::Feature::Avx512Bytes,
    BATCHCOUNTERS_PROCESSOR_FORM(fastpaths::Feature::Avx2, byGroupTable, (WalkForm{windowRoundsAvx2, 0})),
    (WalkForm{windowRoundsAvx512, 0}));

std::vector<fastpaths::NamedForm<WalkForm>> walkForms()
{
    std::vector<fastpaths::NamedForm<WalkForm>> forms = {{"group table", byGroupTable}, {"Plain", {roundsPlain, 0}}};
    for (const fastpaths::NamedForm<RoundsForm>& window : windowRoundsForms())
        forms.push_back({window.name, {window.form, 0}, window.runsHere});
    return forms;
}

namespace {

// Each place that checks for a failure, as the report names it.
constexpr GuardPoint inputOpened{0x0001, 0x0021};
constexpr GuardPoint countRead{0x0001, 0x003E};
constexpr GuardPoint characterRead{0x0001, 0x0075};
constexpr GuardPoint inputClosed{0x0001, 0x00A8};
constexpr GuardPoint outputOpened{0x0001, 0x00D3};
constexpr GuardPoint productWritten{0x0001, 0x00F2};
constexpr GuardPoint outputClosed{0x0001, 0x0109};

// The walk so far. The product is `product` times 5^exponents, modulo
// 10007; openCount is also kept modulo 10007 (`remainder`), the factor a
// character other than ">" multiplies by.
struct Walk {
    std::uint64_t product = 1;
    std::uint64_t exponents = 0;
    std::int64_t openCount = 0;
    std::int32_t remainder = 0;
    // How many of the first characters are still to be taken alone.
    std::size_t firstAlone = 0;
    // The last characters of a read, short of a round, which the next
    // read's complete.
    std::array<std::uint8_t, roundLength> carried{};
    std::size_t carriedCount = 0;
};

std::uint64_t productOf(const Walk& walk)
{
    assert(walk.product < modulus);
    return walk.product * powerOfPrimitiveRoot(walk.exponents % exponentModulus) % modulus;
}

// A character taken alone: the plain step.
void walkCharacter(Walk& walk, std::uint8_t character)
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

// The whole rounds from `next`, by the chosen form, leaving fewer
// characters than a round before `end`; or, at a factor 0, none: the
// product is then 0 for good, and the rest of the characters change
// nothing.
void walkWholeRounds(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    const std::size_t rounds = static_cast<std::size_t>(end - next) / roundLength;
    if (rounds == 0)
        return;
    assert(walk.openCount % 2 == 0);
    const RoundsProduct taken = walkForm.rounds(next, rounds, walk.remainder);
    if (taken.zeroFactor) {
        walk.product = 0;
        next = end;
        return;
    }
    walk.exponents += taken.exponents;
    walk.openCount += taken.moved;
    walk.remainder = remainderAfter(walk.remainder, taken.moved);
    next += rounds * roundLength;
}

// The round carried over from the last read, completed from the first
// characters at `next` and walked; false while it is still short, the
// characters used up.
bool walkCompletedCarry(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    if (walk.carriedCount == 0)
        return true;
    const std::size_t added = std::min(roundLength - walk.carriedCount, static_cast<std::size_t>(end - next));
    std::copy(next, next + added, walk.carried.begin() + static_cast<std::ptrdiff_t>(walk.carriedCount));
    walk.carriedCount += added;
    next += added;
    if (walk.carriedCount < roundLength)
        return false;
    walk.carriedCount = 0;
    const std::uint8_t* round = walk.carried.data();
    walkWholeRounds(walk, round, round + roundLength);
    return true;
}

// The characters of one read: the first of the walk alone, then the
// carried round, then whole rounds, and the rest carried over. The file's
// buffer ends wherever its block does, so that without the carry the
// characters at every block's end would be taken one at a time.
void walkRead(Walk& walk, std::span<const std::uint8_t> characters)
{
    if (walk.product == 0)
        return;
    const std::uint8_t* next = characters.data();
    const std::uint8_t* const end = next + characters.size();
    for (; walk.firstAlone > 0 && next != end; --walk.firstAlone, ++next)
        walkCharacter(walk, *next);
    if (!walkCompletedCarry(walk, next, end) || walk.product == 0)
        return;
    walkWholeRounds(walk, next, end);
    walk.carriedCount = static_cast<std::size_t>(end - next);
    std::copy(next, end, walk.carried.begin());
}

// The characters still carried over at the end of the walk, taken alone.
void walkCarriedAtEnd(Walk& walk)
{
    if (walk.product != 0)
        for (std::size_t at = 0; at < walk.carriedCount; ++at)
            walkCharacter(walk, walk.carried[at]);
    walk.carriedCount = 0;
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

// The product of the 2N characters that follow in `file`, limit being 2N.
std::int64_t walkRun(textfiles::TextFile& file, std::int64_t limit)
{
    Walk walk;
    walk.firstAlone = walkForm.firstAlone;
    beginTableWalk(limit);
    std::int64_t read = 0;
    while (read < limit) {
        if (textfiles::endOfFileReached(file)) {
            walkCarriedAtEnd(walk);
            return multiplyByFallingFactors(static_cast<std::int64_t>(productOf(walk)), walk.openCount, limit - read);
        }
        // The characters already in the buffer go in one sweep; each of them
        // is a readChar that cannot fail.
        std::span<const std::uint8_t> characters =
            textfiles::takeBufferedBytes(file, static_cast<std::size_t>(limit - read));
        std::uint8_t character = 0;
        if (characters.empty()) {
            character = textfiles::readChar(file);
            characters = {&character, 1};
        }
        textfiles::verifyIo(characterRead);
        walkRead(walk, characters);
        read += static_cast<std::int64_t>(characters.size());
    }
    walkCarriedAtEnd(walk);
    return static_cast<std::int64_t>(productOf(walk));
}

// The two files live in static storage rather than in readSequence's and
// writeProduct's frames: each holds its 256 KiB buffer, more than a small
// stack limit leaves a program.
textfiles::TextFile input;
textfiles::TextFile output;

} // namespace

void readSequence()
{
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
    endTableWalk();

    textfiles::closeFile(input);
    textfiles::verifyIo(inputClosed);
}

void writeProduct()
{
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
