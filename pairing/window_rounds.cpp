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
// Every factor of a round lies within 63 of r. So the AVX-512 form loads
// the exponents of the 128 remainders r - 64 .. r + 63, as their low and
// their high bytes, from a table of every remainder laid out past both ends
// of 0 .. 10006 (windowExponents), and picks each character's from them with
// one two-register byte permutation (VPERMI2B) for each half, at
// 64 + 2 opened - j. The ">" before each character are counted from the
// round's mask of ">": those in the character's own byte of the mask
// (VPOPCNTB of that byte, masked to the bits below the character), plus
// those in the whole bytes below it (VPOPCNTB of every byte, turned into
// sums of the bytes below by one multiplication by 0x0101...0100, the SWAR
// prefix sum). The picks of the characters that are not ">" are summed
// with PSADBW, and a factor 0 shows as a high byte that no exponent has.
#include "window_rounds.h"

#include <array>
#include <bit>
#include <cassert>

#include "exponents.h"
#include "round_patterns.h"

#if BATCHCOUNTERS_AVX512
#include <immintrin.h>
#endif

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

#if BATCHCOUNTERS_AVX512
namespace {

// How far a factor lies from where its round begins, at most.
constexpr std::int32_t windowReach = static_cast<std::int32_t>(roundLength);

// The exponent of each remainder from -64 to 10006 + 64, entry i holding
// that of i - 64 modulo 10007, as its low and its high byte; the remainder
// 0, which has none, as 0xFF twice (exponents are below 10006, so their
// high bytes below 40).
struct WindowExponents {
    std::array<std::uint8_t, modulus + 2 * windowReach> low;
    std::array<std::uint8_t, modulus + 2 * windowReach> high;
};
static_assert(modulus - 1 + 2 * windowReach <= static_cast<std::int32_t>(sizeof(WindowExponents::low)),
              "a window begun at the last remainder ends within the table");
constexpr std::uint8_t zeroHigh = 0xFF;
static_assert((exponentModulus - 1) >> 8 < zeroHigh);

constexpr WindowExponents windowExponents = [] {
    WindowExponents table{};
    for (std::int32_t entry = 0; entry < modulus + 2 * windowReach; ++entry) {
        const std::int32_t remainder = ((entry - windowReach) % modulus + modulus) % modulus;
        const std::uint32_t exponent = remainder == 0 ? 0xFFFF : exponentsOf[static_cast<std::size_t>(remainder)];
        table.low[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(exponent & 0xFF);
        table.high[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(exponent >> 8);
    }
    return table;
}();

// The exponents summed from the sums of their low and their high bytes.
__attribute__((target("avx512f"))) std::uint64_t exponentSum(__m512i lowSums, __m512i highSums)
{
    alignas(64) std::array<std::uint64_t, 8> low{};
    alignas(64) std::array<std::uint64_t, 8> high{};
    _mm512_store_si512(low.data(), lowSums);
    _mm512_store_si512(high.data(), highSums);
    std::uint64_t sum = 0;
    for (std::size_t lane = 0; lane < low.size(); ++lane)
        sum += low[lane] + (high[lane] << 8);
    return sum;
}

} // namespace

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi,avx512bitalg,popcnt"))) WindowRounds
takeWindowRoundsAvx512(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    // The window's loads stay within the table: from entry remainder to
    // entry remainder + 127.
    assert(remainder >= 0 && remainder < modulus);
    const __m512i openings = _mm512_set1_epi8(static_cast<char>(opening));
    const __m512i zero = _mm512_setzero_si512();
    // For character j: the byte of the mask it stands in (j / 8, in every
    // 16-byte lane of a mask repeated in every 8 bytes), the bits of that
    // byte below it, and 64 - j.
    const __m512i maskByte =
        _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505, 0x0404040404040404,
                         0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0);
    const __m512i bitsBelow = _mm512_set1_epi64(0x7F3F1F0F07030100);
    const __m512i bytesBelow = _mm512_set1_epi64(0x0101010101010100);
    alignas(64) static constexpr std::array<std::uint8_t, roundLength> placeBase = [] {
        std::array<std::uint8_t, roundLength> bases{};
        for (std::size_t at = 0; at < roundLength; ++at)
            bases[at] = static_cast<std::uint8_t>(roundLength - at);
        return bases;
    }();
    const __m512i placeFromOpened = _mm512_load_si512(placeBase.data());

    __m512i lowSums = zero;
    __m512i highSums = zero;
    WindowRounds taken;
    for (; taken.rounds < rounds; ++taken.rounds, bytes += roundLength) {
        const __mmask64 openingMask = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(bytes), openings);
        const __m512i mask = _mm512_set1_epi64(static_cast<long long>(_cvtmask64_u64(openingMask)));
        const __m512i inOwnByte = _mm512_popcnt_epi8(_mm512_and_si512(_mm512_shuffle_epi8(mask, maskByte), bitsBelow));
        const __m512i inBytesBelow = _mm512_mullo_epi64(_mm512_popcnt_epi8(mask), bytesBelow);
        const __m512i openedBefore = _mm512_add_epi8(inOwnByte, _mm512_shuffle_epi8(inBytesBelow, maskByte));
        const __m512i places = _mm512_add_epi8(_mm512_add_epi8(openedBefore, openedBefore), placeFromOpened);

        const std::uint8_t* const low = windowExponents.low.data() + remainder;
        const std::uint8_t* const high = windowExponents.high.data() + remainder;
        const __mmask64 others = _knot_mask64(openingMask);
        const __m512i lowBytes =
            _mm512_maskz_permutex2var_epi8(others, _mm512_loadu_si512(low), places, _mm512_loadu_si512(low + 64));
        const __m512i highBytes =
            _mm512_maskz_permutex2var_epi8(others, _mm512_loadu_si512(high), places, _mm512_loadu_si512(high + 64));
        if (_mm512_cmpeq_epi8_mask(highBytes, _mm512_set1_epi8(static_cast<char>(zeroHigh))) != 0) [[unlikely]] {
            taken.exponents = exponentSum(lowSums, highSums);
            taken.zeroFactor = true;
            return taken;
        }
        lowSums = _mm512_add_epi64(lowSums, _mm512_sad_epu8(lowBytes, zero));
        highSums = _mm512_add_epi64(highSums, _mm512_sad_epu8(highBytes, zero));
        const std::int32_t move =
            2 * std::popcount(_cvtmask64_u64(openingMask)) - static_cast<std::int32_t>(roundLength);
        taken.moved += move;
        remainder = movedRemainder(remainder, move);
    }
    taken.exponents = exponentSum(lowSums, highSums);
    return taken;
}
#endif

// The one place that chooses.
#if BATCHCOUNTERS_AVX512
WindowRounds takeWindowRounds(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    static const bool avx512 = fastpaths::avx512Bytes();
    return avx512 ? takeWindowRoundsAvx512(bytes, rounds, remainder) : takeWindowRoundsPlain(bytes, rounds, remainder);
}
#else
WindowRounds takeWindowRounds(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder)
{
    return takeWindowRoundsPlain(bytes, rounds, remainder);
}
#endif

} // namespace pairing
