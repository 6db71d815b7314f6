// The openings of dadora's walk held to their plain definition: both forms
// (the SSE2 one where the build has it) mark exactly the bytes that are
// ">", for every byte value at every position of sixteen.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "round_patterns.h"

namespace {

using namespace pairing;

using OpeningsForm = std::uint16_t (*)(const std::uint8_t*);

struct NamedForm {
    const char* name;
    OpeningsForm openings;
};

constexpr NamedForm openingsForms[] = {
    {"portable", sixteenOpeningsPortable},
#if BATCHCOUNTERS_SSE2
    {"SSE2", sixteenOpeningsSse2},
#endif
    {"chosen", sixteenOpenings},
};

TEST(SixteenOpenings, AreThePlainRuleForEveryByteAtEveryPosition)
{
    std::array<std::uint8_t, sixteen> round{};
    for (const std::uint8_t background : {opening, std::uint8_t{'<'}}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t position = 0; position < sixteen; ++position) {
                round.fill(background);
                round[position] = static_cast<std::uint8_t>(value);
                const std::uint16_t expected = sixteenOpeningsPlain(round.data());
                for (const NamedForm& form : openingsForms)
                    ASSERT_EQ(form.openings(round.data()), expected)
                        << form.name << ", byte " << value << " at " << position << " among " << unsigned{background};
            }
        }
    }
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

} // namespace
