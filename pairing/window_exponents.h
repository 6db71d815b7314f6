// The table of exponents that the factor window's kernels pick each
// character's factor from (window_rounds_avx512.inc, window_rounds_avx2.inc).
//
// Every factor of a round lies within 63 of the remainder r where the
// round begins, so a round needs only the entries around r: the table holds
// the exponent (exponents.h) of each remainder from -64 to 10006 + 64,
// entry i that of i - 64 modulo 10007, so that a window about any r lies
// within it. Each exponent is held as its low and its high byte, in two
// planes, so that a byte shuffle picks either; the remainder 0, which has
// none, as 0xFF twice (exponents are below 10006, so their high bytes below
// 40): a factor 0 shows as a high byte that no exponent has.
#pragma once

#include <array>
#include <cstdint>

#include "exponents.h"
#include "round_patterns.h"

namespace pairing {

// How far a factor lies from where its round begins, at most (63), and one
// more, so that the window's entries begin at r - 64.
constexpr std::int32_t windowReach = static_cast<std::int32_t>(roundLength);

struct WindowExponents {
    std::array<std::uint8_t, modulus + 2 * windowReach> low;
    std::array<std::uint8_t, modulus + 2 * windowReach> high;
};
static_assert(modulus - 1 + 2 * windowReach <= static_cast<std::int32_t>(sizeof(WindowExponents::low)),
              "a window begun at the last remainder ends within the table");
constexpr std::uint8_t zeroHigh = 0xFF;
static_assert((exponentModulus - 1) >> 8 < zeroHigh);

inline constexpr WindowExponents windowExponents = [] {
    WindowExponents table{};
    for (std::int32_t entry = 0; entry < modulus + 2 * windowReach; ++entry) {
        const std::int32_t remainder = ((entry - windowReach) % modulus + modulus) % modulus;
        const std::uint32_t exponent = remainder == 0 ? 0xFFFF : exponentsOf[static_cast<std::size_t>(remainder)];
        table.low[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(exponent & 0xFF);
        table.high[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(exponent >> 8);
    }
    return table;
}();

} // namespace pairing
