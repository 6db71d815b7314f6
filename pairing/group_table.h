// Whole rounds of 64 characters by the table of group products: dadora's
// walk where the processor has neither AVX-512 byte permutations nor AVX2,
// and in builds without those forms, eight lookups and eight additions a
// round (group_table.cpp says how).
#pragma once

#include <cstddef>
#include <cstdint>

#include "rounds.h"

namespace pairing {

// The rounds, for rounds that begin where openCount is even: the walk's
// rounds do, as it takes an even number of characters alone before them
// and every round moves openCount by an even number.
RoundsProduct groupTableRounds(const std::uint8_t* bytes, std::size_t rounds, std::int32_t remainder);

// How many characters the walk takes alone before the table's first round:
// its rows cost more to fill than a short run saves by them. Even, so that
// openCount is even there.
constexpr std::size_t groupTableFirstAlone = std::size_t{1} << 12;
static_assert(groupTableFirstAlone % 2 == 0);

// A walk of `length` characters begins: a long one takes room for the
// table from the system at its first round.
void beginTableWalk(std::int64_t length);
// The walk has ended: the table's room goes back, and every row is unfilled
// again.
void endTableWalk();

} // namespace pairing
