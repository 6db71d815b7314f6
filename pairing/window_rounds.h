// Rounds of 64 characters with one factor looked up for each character, in
// a window of exponents around where the round begins: dadora's walk where
// the processor has AVX-512 byte permutations (window_rounds.cpp says how).
//
// takeWindowRoundsPlain is the definition, one character at a time;
// takeWindowRoundsAvx512 takes a round at once. takeWindowRounds chooses,
// while the program runs: the AVX-512 form where the processor has it
// (fastpaths::avx512Bytes), the plain one elsewhere.
// tests/pairing_fastpaths_test.cpp holds the forms to each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fastpaths.h"

namespace pairing {

// What whole rounds from `bytes` gave, begun where openCount is congruent
// to `remainder` modulo 10007: up to the first round with a factor 0, if
// one has (`zeroFactor`: then `rounds` is that round's number, and the
// rest covers the rounds before it).
struct WindowRounds {
    // The sum of the exponents of the factors.
    std::uint64_t exponents = 0;
    // How far openCount moved.
    std::int64_t moved = 0;
    // How many rounds were taken whole.
    std::size_t rounds = 0;
    bool zeroFactor = false;

    friend bool operator==(const WindowRounds&, const WindowRounds&) = default;
};

WindowRounds takeWindowRoundsPlain(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

#if BATCHCOUNTERS_AVX512
WindowRounds takeWindowRoundsAvx512(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);
#endif

WindowRounds takeWindowRounds(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

} // namespace pairing
