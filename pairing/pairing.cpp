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
// The fast form takes the characters 64 at a time, a round of eight groups
// of eight. What a group multiplies the product by depends only on
// openCount modulo 10007 where the group begins and on which of its
// characters are ">" (its pattern, found by round_patterns.h): a table row
// for each remainder holds that product for every pattern, as its discrete
// logarithm (its exponent to a primitive root), so that a group costs one
// lookup and one addition, and the run one exponentiation. The first
// characters of a run, the few behind its last round, and a round that may
// hold a factor 0 are taken one at a time; characters past the end of the
// file are all 26, whose product has a closed form.
//
// Where the processor has AVX-512 byte permutations, rounds are taken by
// the factor window instead (window_rounds.h): each character's factor
// looked up at once, all 64 in vector registers, from a table of 20 KB
// that needs no filling. The walk then takes no characters alone before its
// first round. Without AVX-512 the group table is faster than the window
// taken one character at a time, so it stays the walk there.
#include "pairing.h"

// The walk's loop keeps more values live than x86-64 has registers. GCC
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
#include <span>

#include "exponents.h"
#include "host_policy.h"
#include "round_patterns.h"
#include "textfiles/textfiles.h"
#include "window_rounds.h"

namespace pairing {

using textfiles::GuardPoint;

std::int32_t product = 0;
RoundForm roundForm = fastpaths::avx512Bytes() ? RoundForm::FactorWindow : RoundForm::GroupTable;

namespace {

// Each place that checks for a failure, as the report names it.
constexpr GuardPoint inputOpened{0x0001, 0x0021};
constexpr GuardPoint countRead{0x0001, 0x003E};
constexpr GuardPoint characterRead{0x0001, 0x0075};
constexpr GuardPoint inputClosed{0x0001, 0x00A8};
constexpr GuardPoint outputOpened{0x0001, 0x00D3};
constexpr GuardPoint productWritten{0x0001, 0x00F2};
constexpr GuardPoint outputClosed{0x0001, 0x0109};

// A group is eight characters, a round eight groups.
constexpr std::size_t groupLength = 8;
constexpr std::size_t roundGroups = roundLength / groupLength;
constexpr std::size_t groupPatterns = std::size_t{1} << groupLength;

// 5^exponent modulo 10007, by repeated squaring.
std::uint64_t powerOfPrimitiveRoot(std::uint64_t exponent)
{
    std::uint64_t power = 1;
    for (std::uint64_t base = primitiveRoot; exponent != 0; exponent >>= 1, base = base * base % modulus)
        if ((exponent & 1) != 0)
            power = power * base % modulus;
    return power;
}

// In the table a group's product that is 0 is marked by the largest entry.
// A round's sum below the mark therefore holds no factor 0; only a round
// that reaches it (because of a 0, or, seldom, because its exponents add up
// so far) has its entries looked at one by one, and if one is the mark it is
// taken again one character at a time.
constexpr std::uint16_t zeroMark = 0xFFFF;
static_assert(exponentModulus - 1 < zeroMark && zeroMark == UINT16_MAX, "the mark is every bit of an entry");
static_assert(groupLength * std::uint64_t{exponentModulus - 1} < zeroExponent &&
              groupLength * std::uint64_t{zeroExponent} <= UINT32_MAX);
static_assert(roundGroups * std::uint64_t{zeroMark} <= UINT32_MAX, "a round's sum stays within 32 bits");

// Every round begins where openCount is even (one character is taken alone
// first when it is not), and groups of eight keep it even, so the table has
// a row for each even openCount only: for openCount congruent to 2 r modulo
// 2 x 10007, row r + rowMargin holds, for each pattern of ">" in a group,
// the exponent of the product of the group's factors. Its factors stand
// where openCount is 2r - 7 .. 2r + 7 modulo 10007. The rows run past both
// ends of 0 .. 10006 (a row beyond them is the row of the same r modulo
// 10007), so that the groups of a round can move freely and r is brought
// back into range once a round. A row is 512 bytes, and only the rows a
// walk reaches are filled (and their memory touched): the whole table, 5 MB,
// only by a walk over every remainder.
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

// Rows are filled when first reached. These say which: for a row, and for
// an r, whether every row that a round begun there can reach is.
constinit bool rowFilled[tableRows] = {};
constinit bool roundRowsFilled[modulus] = {};
constinit ExponentRow ownRows[tableRows] = {};
constexpr std::size_t tableBytes = sizeof(ExponentRow) * tableRows;
// The walk's table: ownRows, room from the system, or none before the
// walk's first round.
ExponentRow* exponentRows = nullptr;

// A walk of at least this many characters takes room for its table.
constexpr std::int64_t longWalk = std::int64_t{1} << 16;

// Chooses the table at a walk's first round.
void chooseTable(bool longRun)
{
    if (exponentRows != nullptr)
        return;
    if (longRun)
        exponentRows = static_cast<ExponentRow*>(platform::takeZeroedRoom(tableBytes, platform::RoomUse::Scattered));
    if (exponentRows == nullptr)
        exponentRows = ownRows;
}

// Ends a walk's use of the table: room goes back, and every row is unfilled
// again.
void giveBackTable()
{
    if (exponentRows != nullptr && exponentRows != ownRows)
        platform::giveBackZeroedRoom(exponentRows, tableBytes);
    exponentRows = nullptr;
    std::fill(std::begin(rowFilled), std::end(rowFilled), false);
    std::fill(std::begin(roundRowsFilled), std::end(roundRowsFilled), false);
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

// Fills every row that a round begun at row r (`evenRow`) can reach. Kept
// out of the walk's loop, which calls it seldom, so that the loop keeps its
// values in registers; not marked cold, which would have its rows built by
// code made small rather than fast (a division for every remainder).
[[gnu::noinline]] void fillRoundRows(std::int32_t evenRow)
{
    for (std::int32_t move = -rowMargin; move <= rowMargin; ++move) {
        const std::int32_t rowIndex = evenRow + rowMargin + move;
        if (!rowFilled[rowIndex]) {
            const std::int32_t twice = 2 * movedRemainder(evenRow, move);
            fillRow(exponentRows[rowIndex], twice >= modulus ? twice - modulus : twice);
            rowFilled[rowIndex] = true;
        }
    }
    roundRowsFilled[evenRow] = true;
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

struct RoundTaken {
    // The sum of the exponents of the round's groups.
    std::uint32_t exponents;
    // How far the round moves the walk, in rows (two ">" less its other
    // characters, halved).
    std::int32_t rowMove;
};

// The round at `bytes`, begun at `row`, whose round rows are filled.
// Each lookup's place in the row is found from the patterns alone, so the
// lookups of a round do not wait on one another; and the round's move is
// the count of its ">", which depends on its characters alone, so that the
// next round can begin without waiting on this one's lookups. The count is
// formed on the vector units (round_patterns.h), which the lookups leave
// idle, rather than by adding up the groups' steps with the same integer
// units that work out the lookups' places: about 5 % of a long run. `visit`
// sees each entry; the walk's own use passes nothing.
template <typename EntryVisit>
RoundTaken takeRound(const std::uint8_t* bytes, const std::uint16_t* row, EntryVisit visit)
{
    [[maybe_unused]] const std::ptrdiff_t firstEntry = row - &exponentRows[rowMargin][0];
    assert(firstEntry >= 0 && firstEntry % std::ptrdiff_t{groupPatterns} == 0 &&
           roundRowsFilled[firstEntry / std::ptrdiff_t{groupPatterns}]);
    const std::uint16_t* at = row;
    std::uint32_t exponents = 0;
    const auto takeGroup = [&](std::size_t pattern) {
        visit(at[pattern]);
        exponents += at[pattern];
        at += groupEntrySteps[pattern];
    };
    // Sixteen characters at a time, each group the low or the high byte of
    // their pattern (taken by masks, from a 32-bit value, which lets the
    // compiler read the high byte straight out of the register).
    for (std::size_t part = 0; part < roundLength / sixteen; ++part) {
        const std::uint32_t openings = sixteenOpenings(bytes + part * sixteen);
        takeGroup(openings & (groupPatterns - 1));
        takeGroup(openings >> groupLength & (groupPatterns - 1));
    }
    const std::int32_t opened = roundOpeningCount(bytes);
    // The groups' steps have walked the row as far as the count moves it.
    assert(at - row == (opened - std::int32_t{roundLength / 2}) * std::ptrdiff_t{groupPatterns});
    return {exponents, opened - static_cast<std::int32_t>(roundLength / 2)};
}

RoundTaken takeRound(const std::uint8_t* bytes, const std::uint16_t* row)
{
    return takeRound(bytes, row, [](std::uint16_t) {});
}

// Whether one of the groups of the round at `bytes` has a factor 0, for a
// round whose sum reached the mark.
[[gnu::noinline, gnu::cold]] bool roundHasZeroFactor(const std::uint8_t* bytes, const std::uint16_t* row)
{
    bool zero = false;
    takeRound(bytes, row, [&](std::uint16_t entry) { zero = zero || entry == zeroMark; });
    return zero;
}

// How many characters the group table's walk takes alone before its first
// round: an even number, so that openCount is even there.
constexpr std::size_t firstTakenAlone = std::size_t{1} << 12;
static_assert(firstTakenAlone % 2 == 0);

// The walk so far. The product is `product` times 5^exponents, modulo
// 10007; openCount is also kept modulo 2 x 10007, which shows its parity
// and its remainder modulo 10007.
struct Walk {
    std::uint64_t product = 1;
    std::uint64_t exponents = 0;
    std::int64_t openCount = 0;
    // The first characters are taken one at a time: the rows of the group
    // table cost more to fill than a short run saves by them (the factor
    // window has nothing to fill and takes none alone). Every round keeps
    // openCount even, as it is after them.
    std::size_t singly = firstTakenAlone;
    std::int32_t cycleHeight = 0;
    // The last characters taken, short of a round, which the next ones
    // complete.
    std::array<std::uint8_t, roundLength> carried{};
    std::size_t carriedCount = 0;
    // Whether the run is long enough for the walk to take room for its table.
    bool longRun = false;
};

constexpr std::int32_t cycleLength = 2 * modulus;

std::int32_t movedCycleHeight(std::int32_t height, std::int32_t move) { return movedModulo(height, move, cycleLength); }

std::uint64_t productOf(const Walk& walk)
{
    assert(walk.product < modulus);
    return walk.product * powerOfPrimitiveRoot(walk.exponents % exponentModulus) % modulus;
}

// openCount's remainder modulo 10007, from its remainder modulo 2 x 10007.
std::int32_t remainderOf(const Walk& walk)
{
    return walk.cycleHeight >= modulus ? walk.cycleHeight - modulus : walk.cycleHeight;
}

void takeOne(Walk& walk, std::uint8_t character)
{
    if (character == opening) {
        ++walk.openCount;
        walk.cycleHeight = movedCycleHeight(walk.cycleHeight, 1);
    } else {
        walk.product = walk.product * static_cast<std::uint64_t>(remainderOf(walk)) % modulus;
        --walk.openCount;
        walk.cycleHeight = movedCycleHeight(walk.cycleHeight, -1);
    }
}

// A round with a factor 0, taken one character at a time.
[[gnu::noinline, gnu::cold]] void retakeRound(Walk& walk, const std::uint8_t* round)
{
    for (std::size_t at = 0; at < roundLength; ++at)
        takeOne(walk, round[at]);
}

// Takes whole rounds from `next` while 64 characters are left before `end`,
// or until a factor is 0: then the product is 0 for good, and the rest of
// the characters change nothing. openCount is even. The loop keeps the walk
// in locals, written back around the seldom calls, and the place of the
// round's row in the table rather than cycleHeight: the row of openCount 2r
// is r rows, 256 entries each, past row 0, so that place is cycleHeight
// times 128, and the row is one addition away from it.
void takeRounds(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    assert(walk.cycleHeight % 2 == 0);
    constexpr auto entriesPerHeight = static_cast<std::int32_t>(groupPatterns / 2);
    constexpr std::int32_t cycleEntries = cycleLength * entriesPerHeight;
    const std::uint16_t* const rowZero = exponentRows[rowMargin];
    std::uint64_t exponents = walk.exponents;
    std::int32_t rowEntry = walk.cycleHeight * entriesPerHeight;
    std::int64_t moved = 0;
    const auto writeBack = [&] {
        walk.exponents = exponents;
        walk.openCount += moved;
        walk.cycleHeight = rowEntry / entriesPerHeight;
        moved = 0;
    };
    for (auto rounds = static_cast<std::size_t>(end - next) / roundLength; rounds != 0; --rounds, next += roundLength) {
        const auto evenRow = static_cast<std::int32_t>(static_cast<std::uint32_t>(rowEntry) / groupPatterns);
        if (!roundRowsFilled[evenRow]) [[unlikely]]
            fillRoundRows(evenRow);
        const std::uint16_t* const row = rowZero + rowEntry;
        const RoundTaken round = takeRound(next, row);
        if (round.exponents >= zeroMark && roundHasZeroFactor(next, row)) [[unlikely]] {
            writeBack();
            retakeRound(walk, next);
            rowEntry = walk.cycleHeight * entriesPerHeight;
            if (walk.product == 0) {
                next = end;
                return;
            }
            continue;
        }
        exponents += round.exponents;
        moved += std::int64_t{2} * round.rowMove;
        rowEntry = movedModulo(rowEntry, round.rowMove * std::int32_t{groupPatterns}, cycleEntries);
    }
    writeBack();
}

// Whole rounds from `next` by the group table (openCount is even, as it
// is wherever the table's rounds begin).
void takeRoundsByTable(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    if (end - next >= static_cast<std::ptrdiff_t>(roundLength)) {
        chooseTable(walk.longRun);
        takeRounds(walk, next, end);
    }
}

// Whole rounds from `next` by the factor window, until a factor is 0.
void takeRoundsByWindow(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    const std::size_t rounds = static_cast<std::size_t>(end - next) / roundLength;
    if (rounds == 0)
        return;
    const WindowRounds taken = takeWindowRounds(next, rounds, remainderOf(walk));
    if (taken.zeroFactor) {
        walk.product = 0;
        next = end;
        return;
    }
    walk.exponents += taken.exponents;
    walk.openCount += taken.moved;
    walk.cycleHeight =
        static_cast<std::int32_t>(((walk.cycleHeight + taken.moved) % cycleLength + cycleLength) % cycleLength);
    next += rounds * roundLength;
}

// Whole rounds from `next`, by the chosen form, leaving fewer characters
// than a round.
void takeWholeRounds(Walk& walk, const std::uint8_t*& next, const std::uint8_t* end)
{
    if (roundForm == RoundForm::FactorWindow)
        takeRoundsByWindow(walk, next, end);
    else
        takeRoundsByTable(walk, next, end);
    assert(end - next < static_cast<std::ptrdiff_t>(roundLength));
}

// Takes the characters, but for the last ones short of a round, which are
// carried over to begin a round with the next characters. The file's
// buffer ends wherever its block does, so that without the carry the
// characters at every block's end would be taken one at a time.
void take(Walk& walk, std::span<const std::uint8_t> characters)
{
    if (walk.product == 0)
        return;
    const std::uint8_t* next = characters.data();
    const std::uint8_t* const end = next + characters.size();
    for (; walk.singly > 0 && next != end; --walk.singly, ++next)
        takeOne(walk, *next);
    if (walk.carriedCount != 0) {
        const std::size_t added = std::min(roundLength - walk.carriedCount, static_cast<std::size_t>(end - next));
        std::copy(next, next + added, walk.carried.begin() + static_cast<std::ptrdiff_t>(walk.carriedCount));
        walk.carriedCount += added;
        next += added;
        if (walk.carriedCount < roundLength)
            return;
        const std::uint8_t* round = walk.carried.data();
        walk.carriedCount = 0;
        takeWholeRounds(walk, round, round + roundLength);
        assert(round == walk.carried.data() + roundLength);
        if (walk.product == 0)
            return;
    }
    takeWholeRounds(walk, next, end);
    walk.carriedCount = static_cast<std::size_t>(end - next);
    std::copy(next, end, walk.carried.begin());
}

// Takes the characters carried over, at the end of the walk.
void takeCarried(Walk& walk)
{
    if (walk.product != 0)
        for (std::size_t at = 0; at < walk.carriedCount; ++at)
            takeOne(walk, walk.carried[at]);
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
    walk.longRun = limit >= longWalk;
    if (roundForm == RoundForm::FactorWindow)
        walk.singly = 0;
    std::int64_t read = 0;
    while (read < limit) {
        if (textfiles::endOfFileReached(file)) {
            takeCarried(walk);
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
        take(walk, characters);
        read += static_cast<std::int64_t>(characters.size());
    }
    takeCarried(walk);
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
    giveBackTable();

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
