// Whole rounds of 64 characters by the factor window: each character's
// factor looked up at once, all 64 in vector registers, from a window of a
// 20 KB table of exponents around where the round begins
// (window_exponents.h). dadora's walk where the processor has AVX-512 byte
// permutations, or else AVX2: the table needs no filling, so the walk takes
// no characters alone before its first round, and it costs the same
// whatever the shape of the run.
//
// Each form is written once, in window_rounds_avx512.inc and
// window_rounds_avx2.inc (which say how they work), and compiled twice: in
// the processor's own instructions (windowRoundsAvx512, window_rounds.cpp;
// windowRoundsAvx2, window_rounds_avx2.cpp), and against SIMDe's portable
// forms of the same intrinsics (windowRoundsAvx512Emulated,
// window_rounds_emulated.cpp; windowRoundsAvx2Emulated,
// window_rounds_avx2_emulated.cpp; for the tests), so that the tests hold
// the same text to the plain definition, roundsPlain (rounds.h), on every
// machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fastpaths.h"
#include "rounds.h"

namespace pairing {

#if BATCHCOUNTERS_AVX512
RoundsProduct windowRoundsAvx512(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);
#endif
#if BATCHCOUNTERS_AVX2
RoundsProduct windowRoundsAvx2(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);
#endif

// In the library pairing_emulated, which only the tests and the fuzz
// targets link: the programs never carry it.
RoundsProduct windowRoundsAvx512Emulated(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);
RoundsProduct windowRoundsAvx2Emulated(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

// The window's forms that the build has, for the tests (they add the
// emulated ones), fastest first: each runs only where the processor has
// what it needs.
inline std::vector<fastpaths::NamedForm<RoundsForm>> windowRoundsForms()
{
    // Each form brings its own comma, so that a build without it leaves none.
    return {
        BATCHCOUNTERS_WITH_AVX512(
            {"Avx512", windowRoundsAvx512, fastpaths::processorHas(fastpaths::Feature::Avx512Bytes)}, )
            BATCHCOUNTERS_WITH_AVX2({"Avx2", windowRoundsAvx2, fastpaths::processorHas(fastpaths::Feature::Avx2)}, )};
}

} // namespace pairing
