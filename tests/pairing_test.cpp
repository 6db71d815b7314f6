// dadora's walk, held to a step-by-step transcription that reads every one
// of the 2N characters by the reading rules written out over the bytes, with
// its rounds taken by every form (pairing_forms.h), which must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "fastpaths.h"
#include "fault_host.h"
#include "group_table.h"
#include "pairing.h"
#include "pairing_forms.h"
#include "pairing_reference.h"
#include "room_host.h"
#include "scratch_folder.h"
#include "textfiles/textfiles.h"
#include "window_rounds.h"

namespace {

using namespace textfiles;

using NamedWalkForm = fastpaths::NamedForm<pairing::WalkForm>;

std::int32_t productOf(const std::string& file, const pairing::WalkForm& form)
{
    const testing_support::WalkFormSetting setting(form);
    testing_support::writeBytes("dadora.in", file);
    pendingFailure = 0;
    pairing::readSequence();
    EXPECT_EQ(pendingFailure, 0);
    return pairing::product;
}

// The product by the rounds of each form that runs here, which must agree.
std::int32_t productOf(const std::string& file)
{
    static const std::vector<NamedWalkForm> forms = testing_support::walkForms();
    const std::int32_t byTable = productOf(file, forms.front().form);
    for (const NamedWalkForm& form : std::span(forms).subspan(1)) {
        if (!form.runsHere)
            continue;
        EXPECT_EQ(productOf(file, form.form), byTable)
            << "the rounds by the " << form.name << " form differ from the group table's";
    }
    return byTable;
}

// A run in which every other character follows an unmatched ">".
std::string wellFormedRun(std::mt19937& random, std::int32_t pairs)
{
    std::string run;
    std::int32_t open = 0;
    std::int32_t placed = 0;
    while (placed < pairs || open > 0) {
        if (placed < pairs && (open == 0 || random() % 2 == 0)) {
            run += '>';
            ++open;
            ++placed;
        } else {
            run += '<';
            --open;
        }
    }
    return run;
}

TEST(Pairing, MatchesTheStepByStepWalk)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(4);
    const char others[] = {'<', '<', 'x', '\r', '\n', '\x1a', '\0', '\xff'};
    for (int round = 0; round < 1500; ++round) {
        const auto pairs = static_cast<std::int32_t>(random() % 200);
        std::string run;
        switch (round % 5) {
        case 0: run = wellFormedRun(random, pairs); break;
        case 1: run = wellFormedRun(random, pairs) + "\r\n"; break;
        case 2: run = std::string(random() % 12000, '>'); break; // the end of the file does the rest
        case 3:                                                  // unmatched counts that pass a multiple of the modulus
            run = std::string(10007 + random() % 300 - 150, '>');
            for (int i = 0; i < 300; ++i)
                run += random() % 3 == 0 ? '>' : '<';
            break;
        default:
            for (std::size_t i = random() % 400; i > 0; --i)
                run += random() % 2 == 0 ? '>' : others[random() % sizeof others];
        }
        const auto length = static_cast<std::int32_t>(run.size());
        const std::int32_t counts[] = {length / 2, length / 2 + 1, length, length * 3, pairs, -1};
        const std::int32_t count = counts[random() % 6];
        const std::string file = (round % 3 == 0 ? "  " : "") + std::to_string(count) + "\r\n" + run;
        const std::int32_t fast = productOf(file);
        EXPECT_EQ(fast, reference::pairingProduct(file).value_or(-1))
            << "round " << round << ", N " << count << ", run of " << length;
    }
}

// Long runs, far past the characters taken one at a time: the walk by
// groups of eight, with openCount passing multiples of 10007 and going
// below zero, and every kind of byte.
TEST(Pairing, MatchesTheStepByStepWalkOnLongRuns)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(9);
    for (int round = 0; round < 24; ++round) {
        const auto pairs = static_cast<std::int32_t>(40000 + random() % 60000);
        std::string run;
        switch (round % 4) {
        case 0: run = wellFormedRun(random, pairs); break;
        case 1: // climbs past 10007 several times over, then comes down
            run = std::string(static_cast<std::size_t>(pairs), '>');
            for (std::int32_t i = 0; i < pairs; ++i)
                run += random() % 5 == 0 ? '>' : '<';
            break;
        case 2: // goes below zero early
            run = "><<";
            while (run.size() < 2 * static_cast<std::size_t>(pairs))
                run += random() % 2 == 0 ? '>' : '<';
            break;
        default:
            for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(pairs); ++i)
                run += random() % 2 == 0 ? '>' : static_cast<char>(random() % 256);
        }
        const auto length = static_cast<std::int32_t>(run.size());
        const std::int32_t count = round % 3 == 0 ? length / 2 : length;
        const std::string file = std::to_string(count) + "\r\n" + run;
        EXPECT_EQ(productOf(file), reference::pairingProduct(file).value_or(-1))
            << "round " << round << ", N " << count << ", run of " << length;
    }
}

// Runs of the shapes whose rounds' sums come out very differently, each
// walked by every form: a random walk, blocks of k ">" then k "<" (sums of
// all-"<" rounds, and rounds that pass a multiple of 10007 at their top
// for k of 10,006), and one long rise and fall (the rise passes every
// remainder; a fall of 10,006 from 10,006 gives 10006!, which is 10006 by
// Wilson's theorem, and a longer one 0).
TEST(Pairing, RunsOfEveryShapeMatchTheStepByStepWalk)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(77);
    const auto blocks = [](std::size_t block, std::size_t count) {
        std::string run;
        for (std::size_t at = 0; at < count; ++at)
            run += std::string(block, '>') + std::string(block, '<');
        return run;
    };
    const auto riseAndFall = [](std::size_t height) { return std::string(height, '>') + std::string(height, '<'); };
    const struct {
        const char* shape;
        std::string run;
    } cases[] = {
        {"random walk", wellFormedRun(random, 150000)},
        {"blocks of 1000", blocks(1000, 150)},
        {"blocks of 10,000", blocks(10000, 15)},
        {"blocks of 10,006", blocks(10006, 3)},
        {"blocks of 10,007", blocks(10007, 3)},
        {"rise and fall of 10,006", riseAndFall(10006)},
        {"rise and fall of 150,000", riseAndFall(150000)},
    };
    for (const auto& c : cases) {
        const std::string file = std::to_string(c.run.size() / 2) + "\r\n" + c.run + "\r\n";
        EXPECT_EQ(productOf(file), reference::pairingProduct(file).value_or(-1)) << c.shape;
    }
    EXPECT_EQ(productOf("10006\r\n" + riseAndFall(10006)), 10006);
}

// Reads that end at every place of a round, and rounds that span several
// reads: the characters a read leaves short of a round are carried over to
// the next. Past the first 4096 characters, which the group table's walk
// takes one at a time, with counts that wander about 10007, and with
// closings that bring them to 0, so that a carried round can hold a
// factor 0.
TEST(Pairing, RoundsCarriedOverFromReadToReadMatchTheStepByStepWalk)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(57);
    for (int round = 0; round < 12; ++round) {
        std::string run = wellFormedRun(random, 6000);
        if (round % 3 == 1)
            run.insert(0, std::string(10007 - 60 + random() % 64, '>'));
        if (round % 3 == 2)
            run.insert(4500 + random() % 200, std::string(1 + random() % 3, '<'));
        const std::string file = std::to_string(run.size() / 2) + "\r\n" + run.substr(0, run.size() / 2 * 2);
        std::vector<std::int32_t> sizes;
        sizes.reserve(20);
        for (int i = 0; i < 20; ++i)
            sizes.push_back(static_cast<std::int32_t>(random() % 2 == 0 ? 1 + random() % 63 : 65 + random() % 140));
        testing_support::FaultHost host;
        host.varyReads(sizes);
        EXPECT_EQ(productOf(file), reference::pairingProduct(file).value_or(-1)) << "round " << round;
    }
}

// Runs that end at the end of the file, short of 2N characters, after
// more than the first 65,536: the open count must have moved with every
// round of the walk before the rest is reckoned. 35005 pairs and 70,000
// ">" give 7614.
TEST(Pairing, ReckonsTheRestOfALongRunThatEndsAtTheEndOfTheFile)
{
    testing_support::ScratchFolder folder;
    EXPECT_EQ(productOf("35005\r\n" + std::string(70000, '>')), 7614);
    for (const std::size_t opened : {65536U, 65601U, 70000U, 131100U}) {
        for (const std::size_t closed : {0U, 1U, 63U, 200U}) {
            const std::string file =
                std::to_string(opened + closed + 7) + "\r\n" + std::string(opened, '>') + std::string(closed, '<');
            EXPECT_EQ(productOf(file), reference::pairingProduct(file).value_or(-1))
                << opened << " '>' and " << closed << " '<'";
        }
    }
}

// Long stretches of one character, with the count of unmatched ">" held
// strictly between two multiples of 10007, so that no factor is 0 and the
// product shows every step of the walk: between 0 and 10007, and past the
// first multiple, where the remainder has wrapped around.
TEST(Pairing, MatchesTheStepByStepWalkOverLongStretchesWithoutAZeroFactor)
{
    testing_support::ScratchFolder folder;
    // A claim of 2^23 pairs, far more than the file holds: the characters
    // past its end are all factors, down to 0.
    EXPECT_EQ(productOf("8388608\r\n><"), 0);
    std::mt19937 random(23);
    for (const std::int32_t low : {0, 10007}) {
        std::string run(static_cast<std::size_t>(low) + 1, '>');
        std::int32_t open = low + 1;
        while (run.size() < 300000) {
            const auto stretch = static_cast<std::int32_t>(1 + random() % 300);
            const bool up = random() % 2 == 0;
            const std::int32_t target = std::clamp(open + (up ? stretch : -stretch), low + 1, low + 10006);
            run.append(static_cast<std::size_t>(std::abs(target - open)), up ? '>' : '<');
            open = target;
        }
        const std::string file = std::to_string(run.size() / 2) + "\r\n" + run.substr(0, run.size() / 2 * 2);
        const std::int32_t expected = reference::pairingProduct(file).value_or(-1);
        EXPECT_NE(expected, 0) << "from " << low;
        EXPECT_EQ(productOf(file), expected) << "from " << low;
    }
}

// The first factor of 0 met at every place of a round, past the characters
// taken one at a time: k ">" and then k "<" leave k! (below the modulus, so
// not 0), one "<" more makes it 0; and the same around 10007 ">".
TEST(Pairing, AZeroFactorAnywhereInARoundMakesTheProductZero)
{
    testing_support::ScratchFolder folder;
    for (const std::size_t base : {std::size_t{5000}, std::size_t{10007}}) {
        for (std::size_t shift = 0; shift < 64; ++shift) {
            const std::size_t openings = base + shift;
            const std::size_t closings = base == 10007 ? shift + 1 : openings + 1;
            for (const std::size_t taken : {closings - 1, closings}) {
                // A ">" more at the end, if the length is odd, changes nothing.
                std::string run = std::string(openings, '>') + std::string(taken, '<');
                run.append(run.size() % 2, '>');
                const std::string file = std::to_string(run.size() / 2) + "\r\n" + run;
                EXPECT_EQ(productOf(file), reference::pairingProduct(file).value_or(-1))
                    << openings << " openings, " << taken << " closings";
            }
        }
    }
}

// A factor of 0 that is the only factor of its round other than 1: the
// round's products then sum to exactly the mark a product of 0 carries, and
// the walk must still see it. "><" gives a factor of 1; the "x" meets 10007
// unmatched ">" at every place of a round in turn.
TEST(Pairing, AZeroFactorAloneAmongFactorsOfOneMakesTheProductZero)
{
    testing_support::ScratchFolder folder;
    for (std::size_t place = 0; place < 64; ++place) {
        std::string run = place % 2 == 0 ? std::string() : ">";
        for (std::size_t pair = 0; pair < place / 2; ++pair)
            run += "><";
        run += std::string(place % 2 == 0 ? 10007 : 10006, '>') + "x" + std::string(80, '>');
        run.append(run.size() % 2, '>');
        const std::string file = std::to_string(run.size() / 2) + "\r\n" + run;
        EXPECT_EQ(productOf(file), 0) << "place " << place;
        EXPECT_EQ(reference::pairingProduct(file).value_or(-1), 0) << "place " << place;
    }
}

// The table's room as the system gives it or refuses it: a long walk by
// the group table takes it once, at its first round, and gives it back; a
// shorter one, and one whose room is refused, uses the program's own
// table, to the same product. A walk by the factor window takes none.
TEST(Pairing, TakesRoomForTheTableOnceALongWalk)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(31);
    const std::string longRun = "60000\r\n" + wellFormedRun(random, 60000);
    const std::string shorterRun = "20000\r\n" + wellFormedRun(random, 20000); // rounds, but too short for room
    const std::string shortRun = "3\r\n>><<>>";                                // no round at all
    for (const bool refuse : {false, true}) {
        for (const NamedWalkForm& form : testing_support::walkForms()) {
            if (!form.runsHere)
                continue;
            const testing_support::RoomHost host(refuse);
            for (int walk = 0; walk < 3; ++walk) {
                EXPECT_EQ(productOf(longRun, form.form), reference::pairingProduct(longRun).value_or(-1))
                    << form.name << ", " << refuse;
                EXPECT_EQ(productOf(shorterRun, form.form), reference::pairingProduct(shorterRun).value_or(-1))
                    << form.name << ", " << refuse;
                EXPECT_EQ(productOf(shortRun, form.form), 2) << form.name << ", " << refuse;
            }
            // The other forms have no table to take room for.
            const int walks = form.form.rounds == pairing::groupTableRounds ? 3 : 0;
            EXPECT_EQ(testing_support::RoomHost::taken, walks) << form.name << ", " << refuse;
            EXPECT_EQ(testing_support::RoomHost::bytesHeld, 0)
                << form.name << ", " << refuse << ": every byte taken is given back";
        }
    }
}

// The walk's form, chosen while the program starts: the fastest of the
// window's forms that the processor runs (AVX-512, then AVX2, as the
// build lists them), or the group table where it runs none.
TEST(Pairing, WalksByTheFastestFormTheProcessorHas)
{
    pairing::RoundsForm expected = pairing::groupTableRounds;
    for (const fastpaths::NamedForm<pairing::RoundsForm>& form : pairing::windowRoundsForms()) {
        if (form.runsHere) {
            expected = form.form;
            break;
        }
    }
    EXPECT_EQ(pairing::walkForm.rounds, expected);
    EXPECT_EQ(pairing::walkForm.firstAlone, expected == pairing::groupTableRounds ? pairing::groupTableFirstAlone : 0);
}

TEST(Pairing, HugeCountsFinishAtOnce)
{
    testing_support::ScratchFolder folder;
    const struct {
        const char* file;
        std::int32_t product;
    } cases[] = {
        {"2147483647\r\n>>>", 0}, {"1073741824\r\n>>>", 0}, {"-2147483648\r\n<<<", 1},
        {"$7FFFFFFF\r\n>", 0},    {"3\r\n>>>", 6}, // three unmatched ">" and three ends of file: 3 * 2 * 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(productOf(c.file), c.product) << c.file;
}

} // namespace
