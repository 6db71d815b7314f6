// The round patterns of dadora's walk held to their plain definition: both
// forms (the SSE2 one where the build has it) mark exactly the bytes that
// are not ">", for every byte value at every position of a round.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "round_patterns.h"

namespace {

using namespace pairing;

using PatternsForm = std::uint64_t (*)(const std::uint8_t*);

struct NamedForm {
    const char* name;
    PatternsForm patterns;
};

constexpr NamedForm patternsForms[] = {
    {"portable", roundPatternsPortable},
#if BATCHCOUNTERS_SSE2
    {"SSE2", roundPatternsSse2},
#endif
    {"chosen", roundPatterns},
};

TEST(RoundPatterns, AreThePlainRuleForEveryByteAtEveryPosition)
{
    std::array<std::uint8_t, roundLength> round{};
    for (const std::uint8_t background : {opening, std::uint8_t{'<'}}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t position = 0; position < roundLength; ++position) {
                round.fill(background);
                round[position] = static_cast<std::uint8_t>(value);
                const std::uint64_t expected = roundPatternsPlain(round.data());
                for (const NamedForm& form : patternsForms)
                    ASSERT_EQ(form.patterns(round.data()), expected)
                        << form.name << ", byte " << value << " at " << position << " among " << unsigned{background};
            }
        }
    }
}

TEST(RoundPatterns, PlainRuleMarksWhatIsNotAnOpening)
{
    std::array<std::uint8_t, roundLength> round{};
    round.fill(opening);
    EXPECT_EQ(roundPatternsPlain(round.data()), 0U);
    round[0] = '<';
    round[63] = 0;
    EXPECT_EQ(roundPatternsPlain(round.data()), std::uint64_t{1} | std::uint64_t{1} << 63);
}

} // namespace
