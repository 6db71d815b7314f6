// Where the ">" characters of sixteen bytes (a quarter of a round of 64)
// stand, as one bit a character; and how many of the 64 characters of a
// round are ">".
//
// Algorithm: bit i of sixteenOpenings is set exactly when byte i is ">";
// sixteenOpeningsPlain says so one byte at a time. The SSE2 form compares
// 16 bytes at once and gathers the high bits of the comparison (PCMPEQB and
// PMOVMSKB); the SWAR form finds the bytes equal to ">" eight at a time
// with the SWAR zero-byte test and gathers their high bits by one
// multiplication.
//
// roundOpeningCount is the number of bytes of 64 that are ">", which
// roundOpeningCountPlain counts one byte at a time. The SSE2 form subtracts
// the four comparisons (each byte -1 where it is ">") from zero, so that a
// byte holds its column's count (at most 4), and adds the bytes up with the
// sum of absolute differences against zero (PSADBW), eight at a time; the
// SWAR form adds the 0/1 bytes of the eight words' SWAR tests (at most 8
// a byte) and then the bytes of that sum by one multiplication (at most 64,
// so no byte carries into the next).
//
// Each pair is bound in one line, the SSE2 form where the build has it and
// the SWAR form elsewhere (fastpaths.h), and lists its forms beside it.
// Every fast form computes exactly what its plain form does:
// tests/pairing_fastpaths_test.cpp holds them to it, for every byte value at
// every position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

inline std::uint16_t sixteenOpeningsSwar(const std::uint8_t* bytes)
{
    const auto eight = [&](std::size_t at) {
        return swar::gatherHighBits(swar::equalByteHighBits(swar::littleEndianWord(bytes + at), opening));
    };
    return static_cast<std::uint16_t>(eight(0) | eight(8) << 8);
}

// The definition of the count, one character at a time.
inline std::int32_t roundOpeningCountPlain(const std::uint8_t* bytes)
{
    std::int32_t count = 0;
    for (std::size_t at = 0; at < roundLength; ++at)
        count += bytes[at] == opening ? 1 : 0;
    return count;
}

inline std::int32_t roundOpeningCountSwar(const std::uint8_t* bytes)
{
    constexpr std::size_t word = 8;
    std::uint64_t ones = 0; // a byte for each place in a word, its count
    for (std::size_t at = 0; at < roundLength; at += word)
        ones += swar::equalByteHighBits(swar::littleEndianWord(bytes + at), opening) >> 7;
    return static_cast<std::int32_t>(ones * swar::everyByte >> 56);
}

#if BATCHCOUNTERS_SSE2
inline std::uint16_t sixteenOpeningsSse2(const std::uint8_t* bytes)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i equal = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(opening)));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(equal));
}
inline std::int32_t roundOpeningCountSse2(const std::uint8_t* bytes)
{
    const __m128i openings = _mm_set1_epi8(static_cast<char>(opening));
    __m128i columns = _mm_setzero_si128(); // a byte for each column of the four blocks, its count
    for (std::size_t at = 0; at < roundLength; at += sixteen) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        columns = _mm_sub_epi8(columns, _mm_cmpeq_epi8(block, openings));
    }
    const __m128i halves = _mm_sad_epu8(columns, _mm_setzero_si128());
    return _mm_cvtsi128_si32(_mm_add_epi32(halves, _mm_unpackhi_epi64(halves, halves)));
}
#endif

inline std::uint16_t sixteenOpenings(const std::uint8_t* bytes)
{
    return BATCHCOUNTERS_BUILD_FORM(sixteenOpeningsSwar, sixteenOpeningsSse2)(bytes);
}
inline std::int32_t roundOpeningCount(const std::uint8_t* bytes)
{
    return BATCHCOUNTERS_BUILD_FORM(roundOpeningCountSwar, roundOpeningCountSse2)(bytes);
}

// The forms of each pair beside its plain definition, for the tests.
using SixteenOpeningsForm = std::uint16_t (*)(const std::uint8_t*);
inline std::vector<fastpaths::NamedForm<SixteenOpeningsForm>> sixteenOpeningsForms()
{
    return {{"Swar", sixteenOpeningsSwar}, BATCHCOUNTERS_WITH_SSE2({"Sse2", sixteenOpeningsSse2})};
}
using RoundOpeningCountForm = std::int32_t (*)(const std::uint8_t*);
inline std::vector<fastpaths::NamedForm<RoundOpeningCountForm>> roundOpeningCountForms()
{
    return {{"Swar", roundOpeningCountSwar}, BATCHCOUNTERS_WITH_SSE2({"Sse2", roundOpeningCountSse2})};
}

} // namespace pairing
