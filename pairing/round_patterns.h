// Where the ">" characters of a round of 64 stand, as one bit a character,
// and how many there are.
//
// Algorithm: bit i of `openings` is set exactly when byte i of the round is
// ">", and `count` is the number of bits set; roundOpeningsPlain says so one
// byte at a time. The SSE2 form compares 16 bytes at once and gathers the
// high bits of the comparison (PCMPEQB and PMOVMSKB), and counts the
// matches with a sum of absolute differences (PSADBW) of the 0-or-1 bytes;
// the portable form finds the bytes equal to ">" eight at a time with the
// SWAR zero-byte test, gathers their high bits by one multiplication and
// counts the bits. Both compute exactly what the plain form does:
// tests/pairing_fastpaths_test.cpp holds them to it, for every byte value
// at every position.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "fastpaths.h"
#include "swar.h"

namespace pairing {

constexpr std::uint8_t opening = '>';
constexpr std::size_t roundLength = 64;

struct RoundOpenings {
    std::uint64_t openings = 0;
    std::int32_t count = 0;

    bool operator==(const RoundOpenings&) const = default;
};

// The definition, one character at a time.
inline RoundOpenings roundOpeningsPlain(const std::uint8_t* bytes)
{
    RoundOpenings round;
    for (std::size_t at = 0; at < roundLength; ++at) {
        const bool isOpening = bytes[at] == opening;
        round.openings |= std::uint64_t{isOpening} << at;
        round.count += isOpening ? 1 : 0;
    }
    return round;
}

inline RoundOpenings roundOpeningsPortable(const std::uint8_t* bytes)
{
    std::uint64_t openings = 0;
    for (std::size_t at = 0; at < roundLength; at += 8)
        openings |= swar::gatherHighBits(swar::equalByteHighBits(swar::littleEndianWord(bytes + at), opening)) << at;
    return {openings, std::popcount(openings)};
}

#if BATCHCOUNTERS_SSE2
inline RoundOpenings roundOpeningsSse2(const std::uint8_t* bytes)
{
    const __m128i openingBytes = _mm_set1_epi8(static_cast<char>(opening));
    std::uint64_t openings = 0;
    __m128i matches = _mm_setzero_si128(); // 1 in a byte for each ">" at its place, at most 4
    for (std::size_t part = 0; part < 4; ++part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i equal = _mm_cmpeq_epi8(block, openingBytes);
        openings |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(equal))} << (16 * part);
        matches = _mm_sub_epi8(matches, equal);
    }
    const __m128i halves = _mm_sad_epu8(matches, _mm_setzero_si128());
    return {openings, _mm_cvtsi128_si32(_mm_add_epi32(halves, _mm_unpackhi_epi64(halves, halves)))};
}
inline RoundOpenings roundOpenings(const std::uint8_t* bytes) { return roundOpeningsSse2(bytes); }
#else
inline RoundOpenings roundOpenings(const std::uint8_t* bytes) { return roundOpeningsPortable(bytes); }
#endif

} // namespace pairing
