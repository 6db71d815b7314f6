// The words of the planner's bitset trees over positions (the position
// tree of miss_count.cpp and the end tree of track_count.cpp): 64 positions
// a word, and the height a tree needs, whose top level is one word.
#pragma once

#include <bit>
#include <cstdint>

namespace planner {

constexpr unsigned wordBits = 64;
constexpr unsigned wordShift = 6;
// 64^6 positions is far beyond 32 bits.
constexpr unsigned mostLevels = 6;

inline std::uint64_t bitOf(std::uint64_t position) { return std::uint64_t{1} << (position % wordBits); }
inline unsigned highestBit(std::uint64_t word) { return wordBits - 1 - static_cast<unsigned>(std::countl_zero(word)); }
inline unsigned lowestBit(std::uint64_t word) { return static_cast<unsigned>(std::countr_zero(word)); }

// The levels of a tree over `positions` positions.
inline unsigned levelsFor(std::uint64_t positions)
{
    unsigned levels = 1;
    for (std::uint64_t words = (positions + wordBits - 1) / wordBits; words > 1;
         words = (words + wordBits - 1) / wordBits)
        ++levels;
    return levels;
}

} // namespace planner
