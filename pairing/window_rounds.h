// Rounds of 64 characters with one factor looked up for each character, in
// a window of exponents around where the round begins: dadora's walk where
// the processor has AVX-512 byte permutations (window_rounds.cpp says how).
//
// takeWindowRoundsPlain is the definition, one character at a time;
// takeWindowRoundsAvx512 takes a round at once, and takeWindowRoundsEmulated
// is the same kernel compiled against SIMDe's portable intrinsics, for the
// tests. windowRoundsForm is the form the walk takes, chosen while the
// program starts: the AVX-512 form where the processor has it
// (fastpaths::processorHas), the plain one elsewhere.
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

// A form of the rounds.
using WindowRoundsForm = WindowRounds (*)(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

WindowRounds takeWindowRoundsPlain(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

#if BATCHCOUNTERS_AVX512
WindowRounds takeWindowRoundsAvx512(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);
#endif

// In the library pairing_emulated, which only the tests and the fuzz
// targets link: the programs never carry it.
WindowRounds takeWindowRoundsEmulated(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

// The form the walk takes its rounds by. The tests set it to walk the same
// run by each form.
extern WindowRoundsForm windowRoundsForm;

} // namespace pairing
