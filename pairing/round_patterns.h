// Where the ">" characters of sixteen bytes (a quarter of a round of 64)
// stand, as one bit a character.
//
// Algorithm: bit i of the result is set exactly when byte i is ">";
// sixteenOpeningsPlain says so one byte at a time. The SSE2 form compares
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
constexpr std::size_t sixteen = 16;

// The definition, one character at a time.
inline std::uint16_t sixteenOpeningsPlain(const std::uint8_t* bytes)
{
    unsigned openings = 0;
    for (std::size_t at = 0; at < sixteen; ++at)
        openings |= unsigned{bytes[at] == opening} << at;
    return static_cast<std::uint16_t>(openings);
}

inline std::uint16_t sixteenOpeningsPortable(const std::uint8_t* bytes)
{
    const auto eight = [&](std::size_t at) {
        return swar::gatherHighBits(swar::equalByteHighBits(swar::littleEndianWord(bytes + at), opening));
    };
    return static_cast<std::uint16_t>(eight(0) | eight(8) << 8);
}

#if BATCHCOUNTERS_SSE2
inline std::uint16_t sixteenOpeningsSse2(const std::uint8_t* bytes)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i equal = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(opening)));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(equal));
}
inline std::uint16_t sixteenOpenings(const std::uint8_t* bytes) { return sixteenOpeningsSse2(bytes); }
#else
inline std::uint16_t sixteenOpenings(const std::uint8_t* bytes) { return sixteenOpeningsPortable(bytes); }
#endif

} // namespace pairing
