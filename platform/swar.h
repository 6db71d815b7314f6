// Bytes eight at a time in one 64-bit word (SWAR: SIMD within a register),
// for the portable twins of the SSE2 routines. Every step is exact for
// every byte value; the portable routines' tests hold them to their plain
// definitions.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace swar {

constexpr std::uint64_t everyByte = 0x0101010101010101;

// The eight bytes at `from` as one number, the first in the lowest byte.
inline std::uint64_t littleEndianWord(const unsigned char* from)
{
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The high bit of each byte of `word` that is zero, and no other bit: the
// SWAR zero-byte test. ((x & 0x7F) + 0x7F) | x has its high bit set exactly
// when x is not zero, and no carry crosses into the next byte (so, unlike
// the shorter test with a subtraction, it is exact for every byte, not only
// for the first zero one).
inline std::uint64_t zeroByteHighBits(std::uint64_t word)
{
    constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t highBits = 0x8080808080808080;
    return ~(((word & lowSevenBits) + lowSevenBits) | word) & highBits;
}

// The high bits of the bytes of `word` equal to `byte`.
inline std::uint64_t equalByteHighBits(std::uint64_t word, unsigned char byte)
{
    return zeroByteHighBits(word ^ (everyByte * byte));
}

// The high bits of the eight bytes of `word` gathered, byte i's to bit i:
// the multiplication moves each one into the top byte, and no two of them
// meet in the same bit.
inline std::uint64_t gatherHighBits(std::uint64_t highBits) { return (highBits >> 7) * 0x0102040810204080 >> 56; }

} // namespace swar
