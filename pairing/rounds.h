// Whole rounds of 64 characters of dadora's run: what every form of them
// gives, and their plain definition.
//
// Algorithm, for rounds begun where openCount is congruent to r modulo
// 10007 (roundsPlain transcribes it):
//
//     for each round, while no factor is 0:
//         opened = 0
//         for each character j of the 64, from 0:
//             if it is ">":  opened = opened + 1
//             otherwise:     its factor is openCount there, r + 2 opened - j
//                            modulo 10007; a factor 0 ends the rounds, any
//                            other adds its exponent (exponents.h) to the sum
//         the round moves openCount, and r, by 2 opened - 64
//
// The forms that take a round at once: the group table (group_table.h),
// eight lookups a round, and the factor window (window_rounds.h), one
// AVX-512 permutation for all 64 factors, or eight AVX2 byte shuffles.
// tests/pairing_fastpaths_test.cpp holds every form to roundsPlain.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "exponents.h"
#include "round_patterns.h"

namespace pairing {

// What whole rounds from `bytes` gave, begun where openCount is congruent
// to `remainder` modulo 10007: up to the first round with a factor 0, if
// one has (`zeroFactor`: then `rounds` is that round's number, and the
// rest covers the rounds before it).
struct RoundsProduct {
    // The exponent of the product of the factors, modulo 10006.
    std::uint64_t exponents = 0;
    // How far openCount moved.
    std::int64_t moved = 0;
    // How many rounds were taken whole.
    std::size_t rounds = 0;
    bool zeroFactor = false;

    friend bool operator==(const RoundsProduct&, const RoundsProduct&) = default;
};

// A form of the rounds: `rounds` whole rounds from `bytes`.
using RoundsForm = RoundsProduct (*)(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

// The definition, one character at a time.
inline RoundsProduct roundsPlain(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    assert(remainder >= 0 && remainder < modulus);
    RoundsProduct product;
    for (; product.rounds < rounds; ++product.rounds, bytes += roundLength) {
        std::uint64_t exponents = 0;
        std::int32_t opened = 0;
        for (std::int32_t at = 0; at < static_cast<std::int32_t>(roundLength); ++at) {
            if (bytes[at] == opening) {
                ++opened;
                continue;
            }
            const std::int32_t factor = movedRemainder(remainder, 2 * opened - at);
            if (factor == 0) {
                product.zeroFactor = true;
                return product;
            }
            exponents += exponentsOf[static_cast<std::size_t>(factor)];
        }
        const std::int32_t move = 2 * opened - static_cast<std::int32_t>(roundLength);
        product.exponents = (product.exponents + exponents) % exponentModulus;
        product.moved += move;
        remainder = movedRemainder(remainder, move);
    }
    return product;
}

} // namespace pairing
