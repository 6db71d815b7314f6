// Rounds of 64 characters, one factor for each character not ">".
//
// Algorithm, for a round begun where openCount is congruent to r modulo
// 10007 (takeWindowRoundsPlain transcribes it):
//
//     opened = 0
//     for each character j of the 64, from 0:
//         if it is ">":  opened = opened + 1
//         otherwise:     its factor is openCount there, r + 2 opened - j
//                        modulo 10007; a factor 0 ends the rounds, any
//                        other adds its exponent to the sum
//     the round moves openCount by 2 opened - 64
//
// The AVX-512 form, which takes a round at once, is window_rounds_avx512.inc,
// compiled here in the processor's own instructions. Only its functions are
// (by their target attribute), never this whole file: inline functions of
// shared headers that a file built for AVX-512 emitted could be the copies
// the linker keeps for every caller, and stop the program on a processor
// without it.
#include "window_rounds.h"

#include <array>
#include <bit>
#include <cassert>

#include "exponents.h"
#include "round_patterns.h"

namespace pairing {

WindowRounds takeWindowRoundsPlain(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    assert(remainder >= 0 && remainder < modulus);
    WindowRounds taken;
    for (; taken.rounds < rounds; ++taken.rounds, bytes += roundLength) {
        std::uint64_t exponents = 0;
        std::int32_t opened = 0;
        for (std::int32_t at = 0; at < static_cast<std::int32_t>(roundLength); ++at) {
            if (bytes[at] == opening) {
                ++opened;
                continue;
            }
            const std::int32_t factor = movedRemainder(remainder, 2 * opened - at);
            if (factor == 0) {
                taken.zeroFactor = true;
                return taken;
            }
            exponents += exponentsOf[static_cast<std::size_t>(factor)];
        }
        const std::int32_t move = 2 * opened - static_cast<std::int32_t>(roundLength);
        taken.exponents += exponents;
        taken.moved += move;
        remainder = movedRemainder(remainder, move);
    }
    return taken;
}

} // namespace pairing

#if BATCHCOUNTERS_AVX512
#include <immintrin.h>
#define AVX512_ROUNDS_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi,avx512bitalg,popcnt")))
#define AVX512_ROUNDS_NAME takeWindowRoundsAvx512
#include "window_rounds_avx512.inc"
#endif

namespace pairing {

// The one place that chooses.
#if BATCHCOUNTERS_AVX512
WindowRoundsForm windowRoundsForm =
    fastpaths::processorHas(fastpaths::Feature::Avx512Bytes) ? takeWindowRoundsAvx512 : takeWindowRoundsPlain;
#else
WindowRoundsForm windowRoundsForm = takeWindowRoundsPlain;
#endif

} // namespace pairing
