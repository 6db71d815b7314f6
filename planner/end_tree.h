// The ends of the forward count's tracks (track_count.cpp) when they are
// many: a set of positions as a tree of 64-bit words (a bitset tree, with
// summary levels of fixed height, as in a van Emde Boas layout): bit i of a
// word on level k+1 says that word i below it, on level k, is not zero.
// The largest end at most a position, the smallest above one, taking an
// end out and putting one in above every end are a few word operations
// each, mostly within the word of the latest positions.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

#include "large_tables.h"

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

constexpr std::uint32_t noEnd = UINT32_MAX;

// The end positions of the used tracks. The levels grow, by doubling, with the positions played, so that a file's tree
// is as large as the requests it holds; never beyond the positions the file claims, so that the top level stays one
// word.
struct EndTreeLevels {
    GrowingTable<std::uint64_t> levels[mostLevels];
    unsigned height = 1;
    std::uint64_t covered = 0;       // positions the levels have room for
    std::uint64_t mostPositions = 0; // the requests the file claims
    std::uint32_t smallest = noEnd;
    std::int64_t neverUsed = 0;

    void makeRoomFor(std::uint64_t positions)
    {
        assert(positions <= mostPositions);
        if (positions <= covered)
            return;
        covered = std::min(std::max({covered * 2, positions, std::uint64_t{4096}}), mostPositions);
        std::uint64_t words = covered;
        for (unsigned level = 0; level < height; ++level) {
            words = (words + wordBits - 1) / wordBits;
            levels[level].resize(static_cast<std::size_t>(words));
        }
    }
};

// The tree as one batch of requests works on it: the words of each level,
// and the counts, in locals of its own, taken once and given back once, so
// that a store to a word never makes the compiler fetch them again; the
// height is fixed, so that every walk is straight code.
template <unsigned Height>
struct EndTree {
    std::uint64_t* levels[Height];
    std::size_t words[Height];
    std::uint32_t smallest;
    std::int64_t neverUsed;
    // The word of the latest positions, where every hit puts its end, held
    // here as well: its copy in the tree is stored after every change and
    // never loaded back, so that one hit does not wait on the last one's
    // store to the same word.
    std::uint32_t currentWord = UINT32_MAX;
    std::uint64_t current = 0;

    explicit EndTree(EndTreeLevels& tree) : smallest(tree.smallest), neverUsed(tree.neverUsed)
    {
        for (unsigned level = 0; level < Height; ++level) {
            levels[level] = tree.levels[level].data();
            words[level] = tree.levels[level].size();
        }
    }

    void giveBack(EndTreeLevels& tree) const
    {
        tree.smallest = smallest;
        tree.neverUsed = neverUsed;
    }

    // The bits above word `index` of the lowest level, for a word that has
    // become empty, or one that no longer is.
    void clearSummaryBits(std::uint32_t index)
    {
        for (unsigned level = 1; level < Height; ++level, index >>= wordShift) {
            std::uint64_t& word = levels[level][index >> wordShift];
            word &= ~bitOf(index);
            if (word != 0)
                return;
        }
    }
    void setSummaryBits(std::uint32_t index)
    {
        for (unsigned level = 1; level < Height; ++level, index >>= wordShift)
            levels[level][index >> wordShift] |= bitOf(index);
    }

    // From bit `index` of a word on `level`, down to the position its
    // highest (or lowest) bit below leads to.
    template <bool Highest>
    std::uint32_t descend(unsigned level, std::uint32_t index) const
    {
        while (level-- > 0) {
            const std::uint64_t word = levels[level][index];
            index = index * wordBits + (Highest ? highestBit(word) : lowestBit(word));
        }
        return index;
    }

    // The largest end at most `limit`; there is one (smallest <= limit).
    std::uint32_t largestUpTo(std::uint32_t limit) const
    {
        std::uint32_t index = limit;
        for (unsigned level = 0;; ++level) {
            const unsigned bit = index % wordBits;
            const std::uint64_t word = levels[level][index >> wordShift] & (~std::uint64_t{0} >> (wordBits - 1 - bit));
            if (word != 0)
                return descend<true>(level, (index & ~(wordBits - 1)) | highestBit(word));
            assert(level + 1 < Height && (index >> wordShift) > 0);
            index = (index >> wordShift) - 1; // the words below this one
        }
    }

    // The smallest end above `limit`, or noEnd.
    std::uint32_t smallestAbove(std::uint32_t limit) const
    {
        std::uint64_t index = std::uint64_t{limit} + 1;
        for (unsigned level = 0; level < Height; ++level) {
            if ((index >> wordShift) >= words[level])
                return noEnd;
            const unsigned bit = index % wordBits;
            const std::uint64_t word = levels[level][index >> wordShift] & (~std::uint64_t{0} << bit);
            if (word != 0)
                return descend<false>(
                    level, static_cast<std::uint32_t>((index & ~std::uint64_t{wordBits - 1}) | lowestBit(word)));
            index = (index >> wordShift) + 1; // the words above this one
        }
        return noEnd;
    }

    // Requests whose fits are at least this take a track: any fits on a
    // track never used, and otherwise on the one that ends at `smallest`.
    // It only grows: ends come in above every end there is.
    std::int32_t leastFits() const
    {
        return neverUsed > 0 ? 1 : static_cast<std::int32_t>(std::min<std::uint32_t>(smallest, INT32_MAX));
    }

    // Interval (p, position) takes a track whose last interval ends at or
    // before fits = p + 1, of which there is one (fits >= leastFits()).
    // Mostly the latest such end lies in the word of fits itself; a track
    // never used is taken only when no used one fits. Returns whether
    // leastFits() may have grown: the smallest end was taken, or a track
    // never used.
    bool take(std::uint32_t fits, std::uint32_t position)
    {
        assert(fits >= static_cast<std::uint32_t>(leastFits()));
        const std::uint32_t fitsWord = fits >> wordShift;
        const std::uint64_t fitsWordBits = levels[0][fitsWord];
        const std::uint64_t below = fitsWordBits & (~std::uint64_t{0} >> (wordBits - 1 - fits % wordBits));
        if (below == 0 && smallest > fits) {
            assert(neverUsed > 0);
            --neverUsed;
            putLatest(position, noEnd, 0, 0);
            smallest = std::min(smallest, position);
            return true;
        }
        std::uint32_t taken = 0;
        if (below != 0) {
            taken = (fitsWord << wordShift) | highestBit(below);
            putLatest(position, taken, fitsWord, fitsWordBits);
        } else {
            taken = largestUpTo(fits);
            putLatest(position, taken, taken >> wordShift, levels[0][taken >> wordShift]);
        }
        if (taken != smallest)
            return false;
        smallest = smallestAbove(taken);
        return true;
    }

    // Puts in the end at `position`, above every end there is, and takes
    // out the end `taken` (noEnd: none) from its word `takenWord`, which
    // held `takenWordBits` before. Neither is worked out again after the
    // store to the latest word: a load there, or a store to a place known
    // late, would often make the processor hold the next hit's loads back.
    // A word that was empty gets its summary bits set; one that becomes
    // empty loses them.
    void putLatest(std::uint32_t position, std::uint32_t taken, std::uint32_t takenWord, std::uint64_t takenWordBits)
    {
        assert(taken == noEnd || (takenWord == taken >> wordShift && takenWordBits == levels[0][takenWord]));
        const std::uint32_t word = position >> wordShift;
        if (word != currentWord) {
            currentWord = word;
            current = levels[0][word];
        }
        const bool wasEmpty = current == 0;
        current |= bitOf(position);
        const bool takenHere = taken != noEnd && takenWord == word;
        if (takenHere)
            current &= ~bitOf(taken);
        levels[0][word] = current;
        if (taken != noEnd && !takenHere) {
            const std::uint64_t left = takenWordBits & ~bitOf(taken);
            levels[0][takenWord] = left;
            if (left == 0)
                clearSummaryBits(takenWord);
        }
        if (wasEmpty)
            setSummaryBits(word);
    }
};

} // namespace planner
