// The round openings of dadora's walk held to their plain definition: both
// forms (the SSE2 one where the build has it) mark exactly the bytes that
// are ">", for every byte value at every position of a round.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "round_patterns.h"

namespace {

using namespace pairing;

using OpeningsForm = std::uint64_t (*)(const std::uint8_t*);

struct NamedForm {
    const char* name;
    OpeningsForm openings;
};

constexpr NamedForm openingsForms[] = {
    {"portable", roundOpeningsPortable},
#if BATCHCOUNTERS_SSE2
    {"SSE2", roundOpeningsSse2},
#endif
    {"chosen", roundOpenings},
};

TEST(RoundOpenings, AreThePlainRuleForEveryByteAtEveryPosition)
{
    std::array<std::uint8_t, roundLength> round{};
    for (const std::uint8_t background : {opening, std::uint8_t{'<'}}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t position = 0; position < roundLength; ++position) {
                round.fill(background);
                round[position] = static_cast<std::uint8_t>(value);
                const std::uint64_t expected = roundOpeningsPlain(round.data());
                for (const NamedForm& form : openingsForms)
                    ASSERT_EQ(form.openings(round.data()), expected)
                        << form.name << ", byte " << value << " at " << position << " among " << unsigned{background};
            }
        }
    }
}

TEST(RoundOpenings, PlainRuleMarksTheOpenings)
{
    std::array<std::uint8_t, roundLength> round{};
    round.fill('<');
    EXPECT_EQ(roundOpeningsPlain(round.data()), 0U);
    round[0] = opening;
    round[63] = opening;
    EXPECT_EQ(roundOpeningsPlain(round.data()), std::uint64_t{1} | std::uint64_t{1} << 63);
    round.fill(opening);
    EXPECT_EQ(roundOpeningsPlain(round.data()), ~std::uint64_t{0});
}

} // namespace
