// rudeziv's reading rule for single bytes, and the fast forms of the bulk
// reader that apply it to many bytes at once.
//
// Algorithm: a byte is white space when it is a space or one of TAB, LF,
// VT, FF, CR (isWhiteSpace); a digit when it is '0' to '9'; a sign when it
// is '-' or '+'. classifyPlain applies the three tests to each byte of a
// window of 64 and sets bit i of each class for byte i. classifySse2 tests
// 16 bytes at once (PCMPEQB, and a range test by unsigned minimum) and
// gathers the high bits (PMOVMSKB), and classifyAvx2 32 bytes at once in
// the same way (classify_avx2.inc, where the processor has AVX2: chosen
// while the program starts, with the whole bulk reader around it);
// classifySwar tests eight bytes at once in a 64-bit word (SWAR range and equality tests) and gathers the
// high bits by one multiplication. valueOfDigitsEndingAt* give the value of
// up to sixteen digits that end at a byte, as valueOfDigitsEndingAtPlain does one
// digit at a time. Every fast form computes exactly what the plain one
// does: tests/planner_fastpaths_test.cpp holds them to it, for every byte
// value at every offset of a window and for every digit count.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fastpaths.h"
#include "swar.h"

#if BATCHCOUNTERS_AVX2
#include <immintrin.h>
#endif

namespace planner {

// The definition of white space, the one place it is written.
constexpr bool isWhiteSpace(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
constexpr bool isDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool isSign(unsigned char byte) { return byte == '-' || byte == '+'; }

// isWhiteSpace as a table, for the loops that skip white space a byte at a
// time.
constexpr std::array<bool, 256> whiteSpaceBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte)
        table[byte] = isWhiteSpace(static_cast<unsigned char>(byte));
    return table;
}();

// The bytes the bulk reader classifies at once, one bit each.
constexpr std::size_t classWindowBytes = 64;
// At most this many digits are valued at once.
constexpr std::size_t wholeDigitsBytes = 16;
constexpr std::size_t digitWordBytes = 8;
constexpr std::uint64_t powersOfTen[digitWordBytes + 1] = {1,      10,      100,      1000,     10000,
                                                           100000, 1000000, 10000000, 100000000};

// Bit i of each says whether byte i of the window is of that class.
struct ByteClasses {
    std::uint64_t digits = 0;
    std::uint64_t whiteSpace = 0;
    std::uint64_t signs = 0;

    bool operator==(const ByteClasses&) const = default;
};

inline ByteClasses classifyPlain(const unsigned char* at)
{
    ByteClasses classes;
    for (std::size_t byte = 0; byte < classWindowBytes; ++byte) {
        classes.digits |= std::uint64_t{isDigit(at[byte])} << byte;
        classes.whiteSpace |= std::uint64_t{isWhiteSpace(at[byte])} << byte;
        classes.signs |= std::uint64_t{isSign(at[byte])} << byte;
    }
    return classes;
}

// The high bits of the bytes of `word` from `low` to `last`. A byte's low
// seven bits plus 0x80 - low reach the high bit exactly when they are at
// least `low`, and plus 0x7F - last exactly when they are above `last`;
// neither sum carries into the next byte, and a byte with its own high bit
// set is above every bound here.
inline std::uint64_t withinHighBits(std::uint64_t word, unsigned char low, unsigned char last)
{
    constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t highBits = 0x8080808080808080;
    const std::uint64_t seven = word & lowSevenBits;
    const std::uint64_t atLeastLow = seven + swar::everyByte * (0x80U - low);
    const std::uint64_t aboveLast = seven + swar::everyByte * (0x7FU - last);
    return atLeastLow & ~aboveLast & ~word & highBits;
}

// How many of the eight bytes in `word` (the first in its lowest byte) are
// digits before the first that is not. The definition, one byte at a time.
inline unsigned leadingDigitsPlain(std::uint64_t word)
{
    unsigned digits = 0;
    while (digits < digitWordBytes && isDigit(static_cast<unsigned char>(word >> (8 * digits))))
        ++digits;
    return digits;
}

// The same by the SWAR range test: the first byte whose high bit the test
// leaves clear.
inline unsigned leadingDigitsSwar(std::uint64_t word)
{
    constexpr std::uint64_t highBits = 0x8080808080808080;
    const std::uint64_t notDigits = ~withinHighBits(word, '0', '9') & highBits;
    return notDigits == 0 ? static_cast<unsigned>(digitWordBytes)
                          : static_cast<unsigned>(std::countr_zero(notDigits)) / 8;
}

inline unsigned leadingDigits(std::uint64_t word) { return leadingDigitsSwar(word); }

inline ByteClasses classifySwar(const unsigned char* at)
{
    ByteClasses classes;
    for (std::size_t part = 0; part < classWindowBytes / 8; ++part) {
        const std::uint64_t word = swar::littleEndianWord(at + 8 * part);
        const auto shift = static_cast<unsigned>(8 * part);
        classes.digits |= swar::gatherHighBits(withinHighBits(word, '0', '9')) << shift;
        classes.whiteSpace |=
            swar::gatherHighBits(withinHighBits(word, '\t', '\r') | swar::equalByteHighBits(word, ' ')) << shift;
        classes.signs |= swar::gatherHighBits(swar::equalByteHighBits(word, '-') | swar::equalByteHighBits(word, '+'))
                         << shift;
    }
    return classes;
}

// The value of the first `count` (0 to 8) digits of `word`. They are moved
// to the top, so that the zero bytes in front read as leading zeros, and
// combined pairwise (SWAR): digits into pairs, pairs into fours, fours into
// eight. The move is two shifts, since one of all 64 bits would be
// undefined.
inline std::uint64_t digitsValue(std::uint64_t word, unsigned count)
{
    const unsigned halfMove = 4 * (static_cast<unsigned>(digitWordBytes) - count);
    word = word << halfMove << halfMove;
    word = (word & 0x0F0F0F0F0F0F0F0F) * (10 * 256 + 1) >> 8;
    word = (word & 0x00FF00FF00FF00FF) * (100 * 65536 + 1) >> 16;
    return (word & 0x0000FFFF0000FFFF) * (10000 * (std::uint64_t{1} << 32) + 1) >> 32;
}

// The definition: the `count` digits in front of `end`, one at a time.
inline std::uint64_t valueOfDigitsEndingAtPlain(const unsigned char* end, unsigned count)
{
    std::uint64_t value = 0;
    for (const unsigned char* digit = end - count; digit != end; ++digit)
        value = value * 10 + static_cast<unsigned>(*digit - '0');
    return value;
}

// As two words of digits, the last eight and those in front of them. The
// loads reach up to eight bytes past `end` and never in front of the
// digits.
inline std::uint64_t valueOfDigitsEndingAtSwar(const unsigned char* end, unsigned count)
{
    const unsigned lastCount = count < digitWordBytes ? count : static_cast<unsigned>(digitWordBytes);
    const unsigned frontCount = count - lastCount;
    return digitsValue(swar::littleEndianWord(end - count), frontCount) * powersOfTen[lastCount] +
           digitsValue(swar::littleEndianWord(end - lastCount), lastCount);
}

#if BATCHCOUNTERS_SSE2
// A byte b is in [low, last] when b - low, unsigned, is at most last - low:
// when the unsigned minimum leaves it as it is.
inline __m128i withinBytes(__m128i bytes, char low, char last)
{
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(last - low))), offset);
}

inline std::uint64_t byteMaskOf(__m128i flags)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(flags)));
}

inline ByteClasses classifySse2(const unsigned char* at)
{
    ByteClasses classes;
    for (std::size_t part = 0; part < classWindowBytes / 16; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        const auto shift = static_cast<unsigned>(16 * part);
        classes.digits |= byteMaskOf(withinBytes(bytes, '0', '9')) << shift;
        classes.whiteSpace |=
            byteMaskOf(_mm_or_si128(withinBytes(bytes, '\t', '\r'), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))))
            << shift;
        classes.signs |= byteMaskOf(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+'))))
                         << shift;
    }
    return classes;
}

// The sixteen bytes in front of `end` are taken as digits, those before the
// number made zero, and combined pairwise as digitsValue does for a word:
// digits into pairs, pairs into fours, fours into eights, in 16-bit lanes
// (PMADDWD). The load reaches sixteen bytes in front of `end`.
inline std::uint64_t valueOfDigitsEndingAtSse2(const unsigned char* end, unsigned count)
{
    static constexpr auto lastBytes = [] {
        std::array<std::array<unsigned char, wholeDigitsBytes>, wholeDigitsBytes + 1> masks{};
        for (std::size_t kept = 0; kept <= wholeDigitsBytes; ++kept)
            for (std::size_t byte = wholeDigitsBytes - kept; byte < wholeDigitsBytes; ++byte)
                masks[kept][byte] = 0xFF;
        return masks;
    }();
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - wholeDigitsBytes));
    const __m128i digits = _mm_and_si128(_mm_sub_epi8(text, _mm_set1_epi8('0')),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastBytes[count].data())));
    const __m128i zero = _mm_setzero_si128();
    const __m128i tens = _mm_set_epi16(1, 10, 1, 10, 1, 10, 1, 10);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set_epi16(1, 100, 1, 100, 1, 100, 1, 100));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set_epi16(1, 10000, 1, 10000, 1, 10000, 1, 10000));
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    return std::uint64_t{high} * powersOfTen[digitWordBytes] + low;
}

#endif

#if BATCHCOUNTERS_AVX2
#define BATCHCOUNTERS_KERNEL_TARGET __attribute__((target("avx2")))
#include "classify_avx2.inc"
#undef BATCHCOUNTERS_KERNEL_TARGET
#endif

inline ByteClasses classify(const unsigned char* at)
{
    return BATCHCOUNTERS_BUILD_FORM(classifySwar, classifySse2)(at);
}
inline std::uint64_t valueOfDigitsEndingAt(const unsigned char* end, unsigned count)
{
    return BATCHCOUNTERS_BUILD_FORM(valueOfDigitsEndingAtSwar, valueOfDigitsEndingAtSse2)(end, count);
}

// The forms of each pair beside its plain definition, for the tests.
using ClassifyForm = ByteClasses (*)(const unsigned char*);
inline std::vector<fastpaths::NamedForm<ClassifyForm>> classifyForms()
{
    return {{"Swar", classifySwar} BATCHCOUNTERS_WITH_SSE2(, {"Sse2", classifySse2})
                BATCHCOUNTERS_WITH_AVX2(, {"Avx2", classifyAvx2, fastpaths::processorHas(fastpaths::Feature::Avx2)})};
}
using DigitsForm = std::uint64_t (*)(const unsigned char*, unsigned);
inline std::vector<fastpaths::NamedForm<DigitsForm>> valueOfDigitsEndingAtForms()
{
    return {{"Swar", valueOfDigitsEndingAtSwar}, BATCHCOUNTERS_WITH_SSE2({"Sse2", valueOfDigitsEndingAtSse2})};
}
using LeadingDigitsForm = unsigned (*)(std::uint64_t);
inline std::vector<fastpaths::NamedForm<LeadingDigitsForm>> leadingDigitsForms()
{
    return {{"Swar", leadingDigitsSwar}};
}

} // namespace planner
