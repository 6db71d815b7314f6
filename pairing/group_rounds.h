// The rounds' loop of the table of group products, shared by its forms: the
// build's own (group_table.cpp, patterns found 16 characters at a time) and
// the AVX2 one (group_rounds_avx2.inc, 32 at a time). The table itself, how
// it is laid out and filled, is group_table.cpp's; this says what a form's
// loop needs of it.
//
// Algorithm: a round begins at openCount's place in the table, the row of
// its remainder; the form looks up its eight groups from there and moves
// the place by the round's ">" (group_table.cpp). Whether a round can meet
// a factor 0 depends on where it begins alone: its factors lie within 63
// of openCount there, so only a round begun within 63 of a multiple of
// 10007 can. The table keeps that beside each row (roundRows), in the byte
// the loop reads anyway to see whether the row is filled: a round begun
// elsewhere is summed with no test at all, whatever its sums come to, and
// the few begun near a multiple go the checking way, which looks at every
// entry for the mark of a product 0. So a run costs the same whatever its
// shape.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "exponents.h"
#include "round_patterns.h"
#include "rounds.h"

namespace pairing::group_rounds {

// A group is eight characters, a round eight groups.
constexpr std::size_t groupLength = 8;
constexpr std::size_t roundGroups = roundLength / groupLength;
constexpr std::size_t groupPatterns = std::size_t{1} << groupLength;

// A row of the table: for each pattern of ">" in a group, the exponent of
// the product of its factors, or zeroMark where that product is 0.
using ExponentRow = std::uint16_t[groupPatterns];
constexpr std::uint16_t zeroMark = 0xFFFF;
static_assert(exponentModulus - 1 < zeroMark, "the mark is no exponent");
static_assert(roundGroups * std::uint64_t{zeroMark} <= UINT32_MAX, "a round's sum stays within 32 bits");

// The rows a round can move through either way of its first, and the place
// of openCount: modulo 2 x 10007, which shows its parity and its remainder
// modulo 10007, counted in table entries (128 a step of openCount, as a
// row of 256 entries stands for every even openCount).
constexpr std::int32_t rowMargin =
    static_cast<std::int32_t>(roundGroups - 1) * static_cast<std::int32_t>(groupLength) / 2;
constexpr std::int32_t cycleLength = 2 * modulus;
constexpr auto entriesPerHeight = static_cast<std::int32_t>(groupPatterns / 2);
constexpr std::int32_t cycleEntries = cycleLength * entriesPerHeight;

// For an even openCount, its place modulo 2 x 10007 from its remainder: the
// remainder itself where that is even, and the remainder plus 10007 where
// it is odd.
inline std::int32_t evenCycleHeight(std::int32_t remainder)
{
    return remainder % 2 == 0 ? remainder : remainder + modulus;
}

// What the table knows of the rows that a round begun at a row can reach:
// not filled yet; filled, and no factor 0 among them; filled, and begun
// near a multiple of 10007, so that one of them may be 0.
enum class RoundRows : std::uint8_t { Unfilled, Clear, NearZero };

// For each row a round begins at (openCount's place over 256 entries).
extern RoundRows roundRows[modulus];

// A round's lookups.
struct RoundLookups {
    // The sum of the exponents of the round's groups.
    std::uint32_t exponents;
    // How far the round moves the walk, in rows (two ">" less its other
    // characters, halved).
    std::int32_t rowMove;
};

// How far a group of each pattern of ">" moves the walk in the table, in
// entries: a row for every two ">" past four.
constexpr std::array<std::ptrdiff_t, groupPatterns> groupEntrySteps = [] {
    std::array<std::ptrdiff_t, groupPatterns> steps{};
    for (std::size_t pattern = 0; pattern < groupPatterns; ++pattern)
        steps[pattern] = (std::popcount(pattern) - static_cast<std::ptrdiff_t>(groupLength / 2)) *
                         static_cast<std::ptrdiff_t>(groupPatterns);
    return steps;
}();

// The table placed for the walk's rounds, taken at its first: where the
// row of openCount 0 begins.
const std::uint16_t* placedTable();

// A round that does not begin at a clear row: its rows filled first, and
// where it can meet a factor 0, every entry looked at (the build's own
// lookups: few rounds come this way). Kept out of the forms' loops, which
// then keep their values in registers.
struct CheckedRound {
    RoundLookups lookups;
    bool zeroFactor;
};
[[gnu::noinline]] CheckedRound checkedRound(const std::uint8_t* bytes, std::int32_t rowEntry);

// The rounds by a form's lookups: `Lookups` sums the exponents of the
// rounds it is given (add, which returns the round's move in rows) and
// tells their sum (exponents, modulo 10006). The loop keeps the place of
// the round's row in the table rather than openCount.
template <typename Lookups>
RoundsProduct groupRoundsBy(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    assert(remainder >= 0 && remainder < modulus);
    if (rounds == 0)
        return {};
    const std::uint16_t* const rowZero = placedTable();
    Lookups lookups;
    std::uint64_t checkedExponents = 0;
    std::int64_t moved = 0;
    std::int32_t rowEntry = evenCycleHeight(remainder) * entriesPerHeight;
    std::size_t left = rounds;
    bool zeroFactor = false;
    for (; left != 0; --left, bytes += roundLength) {
        const auto evenRow = static_cast<std::uint32_t>(rowEntry) / groupPatterns;
        std::int32_t rowMove = 0;
        if (roundRows[evenRow] == RoundRows::Clear) [[likely]] {
            rowMove = lookups.add(bytes, rowZero + rowEntry);
        } else {
            const CheckedRound round = checkedRound(bytes, rowEntry);
            if (round.zeroFactor) {
                zeroFactor = true;
                break;
            }
            checkedExponents += round.lookups.exponents;
            rowMove = round.lookups.rowMove;
        }
        moved += std::int64_t{2} * rowMove;
        rowEntry = movedModulo(rowEntry, rowMove * std::int32_t{groupPatterns}, cycleEntries);
    }
    return {(lookups.exponents() + checkedExponents % exponentModulus) % exponentModulus, moved, rounds - left,
            zeroFactor};
}

} // namespace pairing::group_rounds
