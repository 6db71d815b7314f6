// The modulus of dadora's product and the discrete logarithms the walk keeps
// its products as.
//
// Products are kept as discrete logarithms to the base 5, a primitive root
// of the prime 10007: every remainder other than 0 is 5^e for exactly one
// exponent e from 0 to 10005, and a product is 5 raised to the sum of its
// factors' exponents, modulo 10006. So a factor is one addition, and the one
// multiplication waits until the walk ends.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace pairing {

constexpr std::int32_t modulus = 10007;
constexpr std::int32_t primitiveRoot = 5;
constexpr std::int32_t exponentModulus = modulus - 1;

// What stands for the exponent of 0, which has none: larger than any sum of
// the exponents of eight factors otherwise, so that such a sum shows a 0
// among them, and small enough that a sum of eight of it stays within 32
// bits.
constexpr std::uint32_t zeroExponent = std::uint32_t{1} << 20;

// 5 is a primitive root: its powers reach 1 again only after all 10006.
static_assert([] {
    std::int32_t power = primitiveRoot;
    for (std::int32_t exponent = 1; exponent < exponentModulus; ++exponent, power = power * primitiveRoot % modulus)
        if (power == 1)
            return false;
    return power == 1;
}());

constexpr std::array<std::uint32_t, modulus> exponentsOf = [] {
    std::array<std::uint32_t, modulus> exponents{};
    exponents[0] = zeroExponent;
    std::int32_t power = 1;
    for (std::int32_t exponent = 0; exponent < exponentModulus; ++exponent) {
        exponents[static_cast<std::size_t>(power)] = static_cast<std::uint32_t>(exponent);
        power = power * primitiveRoot % modulus;
    }
    return exponents;
}();

// A remainder modulo `period` after a move of at most one period either
// way.
inline std::int32_t movedModulo(std::int32_t remainder, std::int32_t move, std::int32_t period)
{
    std::int32_t moved = remainder + move;
    moved += moved < 0 ? period : 0;
    moved -= moved >= period ? period : 0;
    assert(moved >= 0 && moved < period);
    return moved;
}

// openCount's remainder modulo 10007 after a move from `remainder`.
inline std::int32_t movedRemainder(std::int32_t remainder, std::int32_t move)
{
    return movedModulo(remainder, move, modulus);
}

// openCount's remainder modulo 10007 after a move of any length.
inline std::int32_t remainderAfter(std::int32_t remainder, std::int64_t move)
{
    return static_cast<std::int32_t>(((remainder + move) % modulus + modulus) % modulus);
}

// 5^exponent modulo 10007, by repeated squaring.
inline std::uint64_t powerOfPrimitiveRoot(std::uint64_t exponent)
{
    std::uint64_t power = 1;
    for (std::uint64_t base = primitiveRoot; exponent != 0; exponent >>= 1, base = base * base % modulus)
        if ((exponent & 1) != 0)
            power = power * base % modulus;
    return power;
}

} // namespace pairing
