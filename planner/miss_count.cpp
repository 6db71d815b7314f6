// The farthest-next-use miss count. A cached item is known by the position
// of its next request: the item requested at position j is in the cache
// exactly when j is the next use of one of the cached slots. So the cache is
// a set of next-use positions (plus a count of items never requested again,
// whose next use is "none"), and the hit test, the farthest victim and each
// update are a few word operations on a bitset over positions.
#include <algorithm>
#include <bit>

#include "planner.h"

namespace planner {
namespace {

constexpr unsigned wordBits = 64;
constexpr unsigned wordShift = 6;
// How many requests ahead the bitset word of a coming admission is fetched.
constexpr std::int32_t prefetchDistance = 16;

// A set of positions 0 .. size-1 as a tree of 64-bit words: bit i of a word
// on level k+1 says that word i below it, on level k, is not zero. All levels
// share one block of words, the positions' own level first.
struct PositionSet {
    static constexpr unsigned maxLevels = 8; // 64^8 positions is far beyond 32 bits
    std::vector<std::uint64_t> words;
    std::uint64_t* levels[maxLevels] = {};
    unsigned levelCount = 0;

    explicit PositionSet(std::size_t size)
    {
        std::size_t offsets[maxLevels] = {};
        std::size_t total = 0;
        do {
            size = (size + wordBits - 1) / wordBits;
            offsets[levelCount++] = total;
            total += size;
        } while (size > 1);
        words.assign(total, 0);
        for (unsigned level = 0; level < levelCount; ++level)
            levels[level] = words.data() + offsets[level];
    }

    void prefetch(std::uint32_t position) const { __builtin_prefetch(&levels[0][position >> wordShift]); }

    bool contains(std::uint32_t position) const
    {
        return (levels[0][position >> wordShift] >> (position % wordBits) & 1) != 0;
    }

    // The updates touch every level without testing: the levels above are
    // few and in cache, and a branch on whether a word was empty would be
    // mispredicted at random.
    void insert(std::uint32_t position)
    {
        for (unsigned level = 0; level < levelCount; ++level) {
            levels[level][position >> wordShift] |= std::uint64_t{1} << (position % wordBits);
            position >>= wordShift;
        }
    }

    // Removes position; false if it was not in the set.
    bool remove(std::uint32_t position)
    {
        if (!contains(position))
            return false;
        std::uint64_t emptied = ~std::uint64_t{0}; // all ones while the word below became empty
        for (unsigned level = 0; level < levelCount; ++level) {
            std::uint64_t& word = levels[level][position >> wordShift];
            word &= ~((std::uint64_t{1} << (position % wordBits)) & emptied);
            emptied = std::uint64_t{0} - static_cast<std::uint64_t>(word == 0);
            position >>= wordShift;
        }
        return true;
    }

    // The largest position in the set, which must not be empty.
    std::uint32_t largest() const
    {
        std::uint32_t index = 0;
        for (unsigned level = levelCount; level-- > 0;) {
            const std::uint64_t word = levels[level][index];
            index = index * wordBits + (wordBits - 1 - static_cast<unsigned>(std::countl_zero(word)));
        }
        return index;
    }
};

} // namespace

void countMisses()
{
    const auto itemsRead = static_cast<std::int32_t>(nextUse.size());
    std::int64_t missCount = 0;
    std::int64_t filled = 0;
    std::int64_t neverAgain = 0;
    // Next uses lie in 1 .. itemsRead, or are requestCount ("none").
    PositionSet cached(static_cast<std::size_t>(itemsRead) + 1);

    for (std::int32_t position = 0; position < itemsRead; ++position) {
        if (position + prefetchDistance < itemsRead)
            cached.prefetch(static_cast<std::uint32_t>(
                std::min(nextUse[static_cast<std::size_t>(position) + prefetchDistance], itemsRead)));
        if (!cached.remove(static_cast<std::uint32_t>(position))) {
            ++missCount;
            if (filled < capacity)
                ++filled;
            else if (capacity <= 0)
                continue; // nothing is ever admitted
            else if (neverAgain > 0)
                --neverAgain; // which of them goes does not change any later hit
            else
                cached.remove(cached.largest());
        }
        const std::int32_t next = nextUse[static_cast<std::size_t>(position)];
        if (next == requestCount)
            ++neverAgain;
        else
            cached.insert(static_cast<std::uint32_t>(next));
    }

    // The rest are all requests for item 0: the first of them misses unless
    // item 0 is cached, and from then on item 0 stays cached and every one
    // hits. Without slots each of them misses.
    if (itemsRead < requestCount) {
        if (capacity <= 0)
            missCount += requestCount - itemsRead;
        else if (!cached.contains(static_cast<std::uint32_t>(itemsRead)))
            ++missCount;
    }
    misses = static_cast<std::int32_t>(missCount);
}

} // namespace planner
