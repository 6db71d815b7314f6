// The openings of dadora's walk and its rounds held to their plain
// definitions, each form the build has from the table beside the pair
// (fastpaths.h): the openings of sixteen bytes mark exactly the bytes that
// are ">", for every byte value at every position of sixteen; a round's
// count of ">" counts exactly those bytes, for every byte value at every
// position of 64; and the whole rounds by the group table, and by the factor
// window in the AVX-512 and the AVX2 kernels (each compiled against SIMDe
// on every machine, and in the processor's own instructions where it has
// them), give what the plain definition gives one character at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exponents.h"
#include "fastpaths.h"
#include "group_table.h"
#include "pairing_forms.h"
#include "round_patterns.h"
#include "rounds.h"

namespace {

using namespace pairing;

// Each form against the plain one, for every byte value at every position
// of `length` bytes that are otherwise all ">" or all "<".
template <std::size_t length, typename Result>
void expectPlainForEveryByteAtEveryPosition(
    Result (*plain)(const std::uint8_t*),
    const std::vector<fastpaths::NamedForm<Result (*)(const std::uint8_t*)>>& forms)
{
    std::array<std::uint8_t, length> bytes{};
    for (const std::uint8_t background : {opening, std::uint8_t{'<'}}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t position = 0; position < length; ++position) {
                bytes.fill(background);
                bytes[position] = static_cast<std::uint8_t>(value);
                const Result expected = plain(bytes.data());
                for (const auto& form : forms)
                    ASSERT_EQ(form.form(bytes.data()), expected)
                        << form.name << ", byte " << value << " at " << position << " among " << unsigned{background};
            }
        }
    }
}

TEST(SixteenOpenings, AreThePlainRuleForEveryByteAtEveryPosition)
{
    expectPlainForEveryByteAtEveryPosition<sixteen>(sixteenOpeningsPlain, sixteenOpeningsForms());
}

TEST(SixteenOpenings, PlainRuleMarksTheOpenings)
{
    std::array<std::uint8_t, sixteen> round{};
    round.fill('<');
    EXPECT_EQ(sixteenOpeningsPlain(round.data()), 0U);
    round[0] = opening;
    round[15] = opening;
    EXPECT_EQ(sixteenOpeningsPlain(round.data()), 0x8001U);
    round.fill(opening);
    EXPECT_EQ(sixteenOpeningsPlain(round.data()), 0xFFFFU);
}

TEST(RoundOpeningCount, IsThePlainCountForEveryByteAtEveryPosition)
{
    expectPlainForEveryByteAtEveryPosition<roundLength>(roundOpeningCountPlain, roundOpeningCountForms());
}

// Whole rounds whose count reaches each bound of a column or a word: every
// place ">", one column or one word of them only, every other one, and the
// bytes next to ">" that a byte-wise test could take for it.
TEST(RoundOpeningCount, CountsWholeRoundsLikeThePlainRule)
{
    struct Case {
        const char* name;
        std::int32_t count;
        std::uint8_t other;
        bool (*isOpening)(std::size_t at);
    };
    const Case cases[] = {
        {"none", 0, '<', [](std::size_t) { return false; }},
        {"every one", 64, '<', [](std::size_t) { return true; }},
        {"every other one", 32, '<', [](std::size_t at) { return at % 2 == 0; }},
        {"one column of sixteen", 4, '=', [](std::size_t at) { return at % sixteen == 5; }},
        {"one place of each word", 8, '?', [](std::size_t at) { return at % 8 == 7; }},
        {"the first word", 8, 0xBE, [](std::size_t at) { return at < 8; }},
        {"all but the last", 63, 0xFF, [](std::size_t at) { return at != roundLength - 1; }},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, roundLength> round{};
        for (std::size_t at = 0; at < roundLength; ++at)
            round[at] = c.isOpening(at) ? opening : c.other;
        EXPECT_EQ(roundOpeningCountPlain(round.data()), c.count) << c.name;
        for (const auto& form : roundOpeningCountForms())
            EXPECT_EQ(form.form(round.data()), c.count) << form.name << ", " << c.name;
    }
}

// Each form of the rounds against the plain definition: the group table,
// and the window's AVX-512 and AVX2 kernels compiled against SIMDe on every
// machine and in the processor's own instructions where it has them.
void expectThePlainRounds(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder,
                          const std::string& where)
{
    static const std::vector<fastpaths::NamedForm<RoundsForm>> forms = testing_support::roundsForms();
    const RoundsProduct plain = roundsPlain(bytes, rounds, remainder);
    for (const fastpaths::NamedForm<RoundsForm>& form : forms) {
        if (!form.runsHere)
            continue;
        EXPECT_EQ(form.form(bytes, rounds, remainder), plain) << form.name << ", " << where;
    }
}

// Three rounds begun at every remainder of 10007, each of a mix of ">" and
// other bytes (every byte value among them), from none to all ">": those
// begun within 64 of a multiple of 10007 meet a factor 0 at places all
// over the round. And a first round left whole, with none taken.
TEST(Rounds, EveryFormIsThePlainDefinitionAtEveryRemainder)
{
    std::mt19937 random(61);
    constexpr std::size_t rounds = 3;
    std::vector<std::uint8_t> bytes(rounds * roundLength);
    for (std::int32_t remainder = 0; remainder < 10007; ++remainder) {
        const std::uint32_t openings = random() % 65;
        for (std::uint8_t& byte : bytes)
            byte = random() % 64 < openings ? opening : static_cast<std::uint8_t>(random() % 256);
        for (const std::size_t taken : {std::size_t{0}, rounds})
            expectThePlainRounds(bytes.data(), taken, remainder,
                                 "from " + std::to_string(remainder) + ", " + std::to_string(taken) + " rounds");
        if (HasFailure())
            break;
    }
    endTableWalk();
}

// A factor 0 at every place of each of three rounds, which random rounds
// seldom put at a round's last places: the rounds before it all ">", and
// the round that holds it, begun where openCount is that place, either all
// other bytes (openCount falls to the 0) or all ">" up to a last "<"
// there (it rises to the next multiple of 10007), so that the factor there
// is the first 0. The rising ones begin up to 63 short of a multiple, the
// farthest a round can meet one from.
TEST(Rounds, EveryFormStopsAtAFactor0AtEveryPlaceOfARound)
{
    constexpr std::size_t rounds = 3;
    for (const bool rising : {false, true}) {
        for (std::size_t zeroRound = 0; zeroRound < rounds; ++zeroRound) {
            for (std::int32_t place = 0; place < static_cast<std::int32_t>(roundLength); ++place) {
                std::vector<std::uint8_t> bytes(rounds * roundLength, '<');
                const auto zeroAt = zeroRound * roundLength + static_cast<std::size_t>(place);
                std::fill_n(bytes.begin(), rising ? zeroAt : zeroRound * roundLength, opening);
                // Falling, openCount at the 0 is the remainder plus the
                // ">" before the round, less the place; rising, the
                // remainder plus the ">" before it.
                const auto before = static_cast<std::int32_t>(rising ? zeroAt : zeroRound * roundLength);
                const std::int32_t remainder = ((rising ? -before : place - before) % modulus + modulus) % modulus;
                const std::string where = std::string(rising ? "rising" : "falling") + ", round " +
                                          std::to_string(zeroRound) + ", place " + std::to_string(place);
                const RoundsProduct plain = roundsPlain(bytes.data(), rounds, remainder);
                EXPECT_TRUE(plain.zeroFactor && plain.rounds == zeroRound) << where;
                expectThePlainRounds(bytes.data(), rounds, remainder, where);
            }
        }
    }
    endTableWalk();
}

} // namespace
