// Where the ">" characters of a round of 64 stand, as one bit a character.
//
// Algorithm: bit i of the result is set exactly when byte i of the round is
// ">"; roundOpeningsPlain says so one byte at a time. The SSE2 form compares
// 16 bytes at once and gathers the high bits of the comparison (PCMPEQB and
// PMOVMSKB); the portable form finds the bytes equal to ">" eight at a time
// with the SWAR zero-byte test and gathers their high bits by one
// multiplication. Both compute exactly what the plain form does:
// tests/pairing_fastpaths_test.cpp holds them to it, for every byte value at
// every position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fastpaths.h"
#include "swar.h"

namespace pairing {

constexpr std::uint8_t opening = '>';
constexpr std::size_t roundLength = 64;

// The definition, one character at a time.
inline std::uint64_t roundOpeningsPlain(const std::uint8_t* bytes)
{
    std::uint64_t openings = 0;
    for (std::size_t at = 0; at < roundLength; ++at)
        openings |= std::uint64_t{bytes[at] == opening} << at;
    return openings;
}

inline std::uint64_t roundOpeningsPortable(const std::uint8_t* bytes)
{
    std::uint64_t openings = 0;
    for (std::size_t at = 0; at < roundLength; at += 8)
        openings |= swar::gatherHighBits(swar::equalByteHighBits(swar::littleEndianWord(bytes + at), opening)) << at;
    return openings;
}

#if BATCHCOUNTERS_SSE2
inline std::uint64_t roundOpeningsSse2(const std::uint8_t* bytes)
{
    const __m128i openingBytes = _mm_set1_epi8(static_cast<char>(opening));
    const auto openingBits = [&](std::size_t part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, openingBytes)))}
               << (16 * part);
    };
    return openingBits(0) | openingBits(1) | openingBits(2) | openingBits(3);
}
inline std::uint64_t roundOpenings(const std::uint8_t* bytes) { return roundOpeningsSse2(bytes); }
#else
inline std::uint64_t roundOpenings(const std::uint8_t* bytes) { return roundOpeningsPortable(bytes); }
#endif

} // namespace pairing
