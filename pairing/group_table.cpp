// Whole rounds of 64 characters by the table of group products.
//
// Algorithm: a round is eight groups of eight characters. What a group
// multiplies the product by depends only on openCount modulo 10007 where
// the group begins and on which of its characters are ">" (its pattern,
// found by round_patterns.h). A table row for each remainder holds that
// product for every pattern, as its discrete logarithm (exponents.h), so
// that a group costs one lookup and one addition:
//
//     row = the row of openCount where the round begins
//     for each group of the round:
//         sum   = sum + row[the group's pattern]
//         row   = the row of openCount where the next group begins
//     the round moves openCount by 2 (its ">") - 64
//
// A row's entry that is a product 0 is marked by the largest entry. Whether
// a round can meet a factor 0 depends only on where it begins: its factors
// lie within 63 of openCount there, so only a round begun within 63 of a
// multiple of 10007 can. The table keeps that beside each row, in the byte
// the rounds' loop reads anyway to see whether the row is filled: a round
// begun elsewhere is summed with no test at all, whatever its sums come
// to, and the few begun near a multiple have their entries looked at one
// by one for the mark. So a run costs the same whatever its exponents add
// up to.
// The rows are filled when a round first reaches them (a row by doubling,
// from the products of half groups), and a long walk keeps them in room
// from the system, in large pages.
#include "group_table.h"

// The rounds' loop keeps more values live than x86-64 has registers. GCC
// schedules instructions before register allocation only when asked, and
// with register pressure weighed it then orders the loop so that they stay
// in registers instead of going to the stack and back (about 7 % of a long
// run). Other compilers schedule as they do.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("schedule-insns", "sched-pressure")
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "exponents.h"
#include "host_policy.h"
#include "round_patterns.h"

namespace pairing {

namespace {

// A group is eight characters, a round eight groups.
constexpr std::size_t groupLength = 8;
constexpr std::size_t roundGroups = roundLength / groupLength;
constexpr std::size_t groupPatterns = std::size_t{1} << groupLength;

// In the table a group's product that is 0 is marked by every bit of its
// entry, which no exponent has.
constexpr std::uint16_t zeroMark = 0xFFFF;
static_assert(exponentModulus - 1 < zeroMark && zeroMark == UINT16_MAX, "the mark is every bit of an entry");
static_assert(roundGroups * std::uint64_t{zeroMark} <= UINT32_MAX, "a round's sum stays within 32 bits");
static_assert(groupLength * std::uint64_t{exponentModulus - 1} < zeroExponent &&
              groupLength * std::uint64_t{zeroExponent} <= UINT32_MAX);

// Every round begins where openCount is even, and groups of eight keep it
// even, so the table has a row for each even openCount only: for openCount
// congruent to 2 r modulo 2 x 10007, row r + rowMargin holds, for each
// pattern of ">" in a group, the exponent of the product of the group's
// factors. Its factors stand where openCount is 2r - 7 .. 2r + 7 modulo
// 10007. The rows run past both ends of 0 .. 10006 (a row beyond them is
// the row of the same r modulo 10007), so that the groups of a round can
// move freely and r is brought back into range once a round. A row is 512
// bytes, and only the rows a walk reaches are filled (and their memory
// touched): the whole table, 5 MB, only by a walk over every remainder.
//
// A long walk takes room for its table from the system when it first
// reaches its rounds, and gives it back when it ends (host_policy.h): the
// room comes zeroed and, where the system gives them, in large pages, so
// that the rows the walk touches cost a few page faults instead of one for
// every 4 KiB (about 5 % of a long run on a virtual machine). A large page
// costs more to clear than a short walk saves by it: a short walk, and one
// whose room is refused, uses a table in the program's own zeroed memory,
// in ordinary pages.
constexpr std::int32_t rowMargin =
    static_cast<std::int32_t>(roundGroups - 1) * static_cast<std::int32_t>(groupLength) / 2;
constexpr std::size_t tableRows = std::size_t{modulus} + 2 * std::size_t{rowMargin};
using ExponentRow = std::uint16_t[groupPatterns];

// What the table knows of the rows that a round begun at a row can reach:
// not filled yet; filled, and no factor 0 among them; filled, and begun
// near a multiple of 10007, so that one of them may be 0.
enum class RoundRows : std::uint8_t { Unfilled, Clear, NearZero };

// Rows are filled when first reached. These say which: for a row, and for
// an r, whether every row that a round begun there can reach is, and
// whether one of them can hold a product 0.
constinit bool rowFilled[tableRows] = {};
constinit RoundRows roundRows[modulus] = {};
constinit ExponentRow ownRows[tableRows] = {};
constexpr std::size_t tableBytes = sizeof(ExponentRow) * tableRows;
// The walk's table: ownRows, room from the system, or none before the
// walk's first round.
ExponentRow* exponentRows = nullptr;

// A walk of at least this many characters takes room for its table.
constexpr std::int64_t longWalk = std::int64_t{1} << 16;
bool walkIsLong = false;

// Places the table at a walk's first round.
void placeTable()
{
    if (exponentRows != nullptr)
        return;
    if (walkIsLong)
        exponentRows = static_cast<ExponentRow*>(platform::takeZeroedRoom(tableBytes, platform::RoomUse::Scattered));
    if (exponentRows == nullptr)
        exponentRows = ownRows;
}

// For each pattern of the characters of a quarter group (four) that are
// not ">" (bit i for character i), the place of its highest character's
// factor: a pattern whose highest bit is bit k is the pattern of the k
// characters below it (`before`) and the factor of character k, at which
// openCount stands k - 2 popcount(before) from where the four began.
struct QuarterStep {
    std::uint8_t before;
    std::int8_t openCountMove;
};
constexpr std::array<QuarterStep, 16> quarterSteps = [] {
    std::array<QuarterStep, 16> steps{};
    for (std::size_t pattern = 1; pattern < 16; ++pattern) {
        const auto bit = static_cast<std::size_t>(std::bit_width(pattern) - 1);
        const std::size_t before = pattern - (std::size_t{1} << bit);
        steps[pattern] = {static_cast<std::uint8_t>(before),
                          static_cast<std::int8_t>(static_cast<std::int32_t>(bit) - 2 * std::popcount(before))};
    }
    return steps;
}();
constexpr std::array<std::uint8_t, 16> quarterOthers = [] {
    std::array<std::uint8_t, 16> counts{};
    for (std::size_t pattern = 0; pattern < 16; ++pattern)
        counts[pattern] = static_cast<std::uint8_t>(std::popcount(pattern));
    return counts;
}();

// Fills a row for groups begun at openCount congruent to `remainder`, by
// doubling: a group is its first four characters, begun there, and its last
// four, begun where the first four leave openCount (4 - 2 popcount of their
// pattern further on). The factors of a group stand 7 either way of where
// it begins.
void fillRow(ExponentRow& row, std::int32_t remainder)
{
    constexpr std::int32_t reach = static_cast<std::int32_t>(groupLength) - 1;
    std::uint32_t factorExponents[2 * reach + 1];
    for (std::int32_t move = -reach; move <= reach; ++move)
        factorExponents[move + reach] = exponentsOf[static_cast<std::size_t>(movedRemainder(remainder, move))];
    std::uint32_t quarters[5][16]; // quarters[c]: begun 4 - 2c from `remainder`
    for (std::int32_t closings = 0; closings <= 4; ++closings) {
        std::uint32_t* const quarter = quarters[closings];
        quarter[0] = 0; // no factor: the product 1
        for (std::size_t pattern = 1; pattern < 16; ++pattern) {
            const QuarterStep step = quarterSteps[pattern];
            const std::int32_t place = reach + 4 - 2 * closings + step.openCountMove;
            quarter[pattern] = quarter[step.before] + factorExponents[place];
        }
        for (std::uint32_t& exponent : quarters[closings])
            exponent = exponent >= zeroExponent ? zeroExponent : exponent % exponentModulus;
    }
    // Without branches (whether a sum needs reducing is a coin toss): a 0
    // among the factors shows as a sum of zeroExponent or more, which sets
    // every bit of the entry. By the pattern of the last four, so that the
    // first four's come in order.
    for (std::size_t last = 0; last < 16; ++last) {
        std::uint32_t lastExponents[5];
        for (std::size_t closings = 0; closings <= 4; ++closings)
            lastExponents[closings] = quarters[closings][last];
        for (std::size_t first = 0; first < 16; ++first) {
            const std::uint32_t sum = quarters[2][first] + lastExponents[quarterOthers[first]];
            const std::uint32_t reduced =
                sum - (exponentModulus & (0U - static_cast<std::uint32_t>(sum >= exponentModulus)));
            const std::uint32_t mark = 0U - static_cast<std::uint32_t>(sum >= zeroExponent);
            row[groupPatterns - 1 - (16 * last + first)] = static_cast<std::uint16_t>(reduced | mark);
        }
    }
}

// Whether a round begun at row r can meet a factor 0: whether openCount's
// remainder there, 2r modulo 10007, lies within 63 of a multiple of 10007.
bool roundNearZero(std::int32_t evenRow)
{
    constexpr std::int32_t reach = static_cast<std::int32_t>(roundLength) - 1;
    const std::int32_t remainder = 2 * evenRow % modulus;
    return remainder <= reach || remainder >= modulus - reach;
}

// Fills every row that a round begun at row r (`evenRow`) can reach.
void fillRoundRows(std::int32_t evenRow)
{
    for (std::int32_t move = -rowMargin; move <= rowMargin; ++move) {
        const std::int32_t rowIndex = evenRow + rowMargin + move;
        if (!rowFilled[rowIndex]) {
            const std::int32_t twice = 2 * movedRemainder(evenRow, move);
            fillRow(exponentRows[rowIndex], twice >= modulus ? twice - modulus : twice);
            rowFilled[rowIndex] = true;
        }
    }
    roundRows[evenRow] = roundNearZero(evenRow) ? RoundRows::NearZero : RoundRows::Clear;
}

// How far a group of each pattern of ">" moves the walk in the table, in
// entries: a row for every two ">" past four.
constexpr std::array<std::ptrdiff_t, groupPatterns> groupEntrySteps = [] {
    std::array<std::ptrdiff_t, groupPatterns> steps{};
    for (std::size_t pattern = 0; pattern < groupPatterns; ++pattern)
        steps[pattern] = (std::popcount(pattern) - static_cast<std::ptrdiff_t>(groupLength / 2)) *
                         static_cast<std::ptrdiff_t>(groupPatterns);
    return steps;
}();

// A round's lookups.
struct RoundLookups {
    // The sum of the exponents of the round's groups.
    std::uint32_t exponents;
    // How far the round moves the walk, in rows (two ">" less its other
    // characters, halved).
    std::int32_t rowMove;
};

// The lookups of the round at `bytes`, begun at `row`, whose round rows
// are filled. Each lookup's place in the row is found from the patterns
// alone, so the lookups of a round do not wait on one another; and the
// round's move is the count of its ">", which depends on its characters
// alone, so that the next round can begin without waiting on this one's
// lookups. The count is formed on the vector units (round_patterns.h),
// which the lookups leave idle, rather than by adding up the groups' steps
// with the same integer units that work out the lookups' places: about 5 %
// of a long run. `visit` sees each entry; the rounds' own loop passes
// nothing. Always taken into its caller, the rounds' loop among them,
// which keeps its values in registers only with the lookups in it.
template <typename EntryVisit>
[[gnu::always_inline]] inline RoundLookups lookUpRound(const std::uint8_t* bytes, const std::uint16_t* row,
                                                       EntryVisit visit)
{
    [[maybe_unused]] const std::ptrdiff_t firstEntry = row - &exponentRows[rowMargin][0];
    assert(firstEntry >= 0 && firstEntry % std::ptrdiff_t{groupPatterns} == 0 &&
           roundRows[firstEntry / std::ptrdiff_t{groupPatterns}] != RoundRows::Unfilled);
    const std::uint16_t* at = row;
    std::uint32_t exponents = 0;
    const auto lookUpGroup = [&](std::size_t pattern) {
        visit(at[pattern]);
        exponents += at[pattern];
        at += groupEntrySteps[pattern];
    };
    // Sixteen characters at a time, each group the low or the high byte of
    // their pattern (taken by masks, from a 32-bit value, which lets the
    // compiler read the high byte straight out of the register).
    for (std::size_t part = 0; part < roundLength / sixteen; ++part) {
        const std::uint32_t openings = sixteenOpenings(bytes + part * sixteen);
        lookUpGroup(openings & (groupPatterns - 1));
        lookUpGroup(openings >> groupLength & (groupPatterns - 1));
    }
    const std::int32_t opened = roundOpeningCount(bytes);
    // The groups' steps have walked the row as far as the count moves it.
    assert(at - row == (opened - std::int32_t{roundLength / 2}) * std::ptrdiff_t{groupPatterns});
    return {exponents, opened - static_cast<std::int32_t>(roundLength / 2)};
}

[[gnu::always_inline]] inline RoundLookups lookUpRound(const std::uint8_t* bytes, const std::uint16_t* row)
{
    return lookUpRound(bytes, row, [](std::uint16_t) {});
}

// A round that does not begin at a clear row: its rows filled first, and
// where it can meet a factor 0, every entry looked at. Kept out of the
// rounds' loop, which then keeps its values in registers; not marked cold,
// which would have the rows built by code made small rather than fast (a
// division for every remainder).
struct CheckedRound {
    RoundLookups lookups;
    bool zeroFactor;
};
[[gnu::noinline]] CheckedRound checkedRound(const std::uint8_t* bytes, const std::uint16_t* row, std::uint32_t evenRow)
{
    if (roundRows[evenRow] == RoundRows::Unfilled)
        fillRoundRows(static_cast<std::int32_t>(evenRow));
    if (roundRows[evenRow] == RoundRows::Clear)
        return {lookUpRound(bytes, row), false};
    bool zero = false;
    const RoundLookups lookups =
        lookUpRound(bytes, row, [&](std::uint16_t entry) { zero = zero || entry == zeroMark; });
    return {lookups, zero};
}

// openCount is kept modulo 2 x 10007, which shows its parity and its
// remainder modulo 10007: for an even openCount, the remainder itself where
// that is even, and the remainder plus 10007 where it is odd.
constexpr std::int32_t cycleLength = 2 * modulus;

std::int32_t evenCycleHeight(std::int32_t remainder) { return remainder % 2 == 0 ? remainder : remainder + modulus; }

} // namespace

// The loop keeps the place of the round's row in the table rather than
// openCount: the row of openCount 2r is r rows, 256 entries each, past row
// 0, so that place is openCount modulo 2 x 10007 times 128, and the row is
// one addition away from it.
RoundsProduct groupTableRounds(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    assert(remainder >= 0 && remainder < modulus);
    if (rounds == 0)
        return {};
    placeTable();
    constexpr auto entriesPerHeight = static_cast<std::int32_t>(groupPatterns / 2);
    constexpr std::int32_t cycleEntries = cycleLength * entriesPerHeight;
    const std::uint16_t* const rowZero = exponentRows[rowMargin];
    std::uint64_t exponents = 0;
    std::int64_t moved = 0;
    std::int32_t rowEntry = evenCycleHeight(remainder) * entriesPerHeight;
    std::size_t left = rounds;
    bool zeroFactor = false;
    for (; left != 0; --left, bytes += roundLength) {
        const auto evenRow = static_cast<std::uint32_t>(rowEntry) / groupPatterns;
        const std::uint16_t* const row = rowZero + rowEntry;
        RoundLookups round{};
        if (roundRows[evenRow] == RoundRows::Clear) [[likely]] {
            round = lookUpRound(bytes, row);
        } else {
            const CheckedRound checked = checkedRound(bytes, row, evenRow);
            if (checked.zeroFactor) {
                zeroFactor = true;
                break;
            }
            round = checked.lookups;
        }
        exponents += round.exponents;
        moved += std::int64_t{2} * round.rowMove;
        rowEntry = movedModulo(rowEntry, round.rowMove * std::int32_t{groupPatterns}, cycleEntries);
    }
    return {exponents % exponentModulus, moved, rounds - left, zeroFactor};
}

void beginTableWalk(std::int64_t length) { walkIsLong = length >= longWalk; }

void endTableWalk()
{
    if (exponentRows != nullptr && exponentRows != ownRows)
        platform::giveBackZeroedRoom(exponentRows, tableBytes);
    exponentRows = nullptr;
    walkIsLong = false;
    std::fill(std::begin(rowFilled), std::end(rowFilled), false);
    std::fill(std::begin(roundRows), std::end(roundRows), RoundRows::Unfilled);
}

} // namespace pairing
