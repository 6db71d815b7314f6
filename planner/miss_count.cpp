// The farthest-next-use miss count. A cached item is known by the position
// of its next request: the item requested at position j is in the cache
// exactly when j is the next use of one of the cached slots. So the cache is
// a set of next-use positions (plus a count of items never requested again,
// whose next use is "none"), and the hit test, the farthest victim and each
// update are a few word operations on a bitset over positions.
#include <bit>

#include "planner.h"

namespace planner {
namespace {

constexpr unsigned wordBits = 64;
constexpr unsigned wordShift = 6;

// A set of positions 0 .. size-1 as a tree of 64-bit words: bit i of a word
// on level k+1 says that word i below it, on level k, is not zero.
struct PositionSet {
    std::vector<std::vector<std::uint64_t>> levels; // levels[0] holds the positions

    explicit PositionSet(std::size_t size)
    {
        do {
            size = (size + wordBits - 1) / wordBits;
            levels.emplace_back(size, 0);
        } while (size > 1);
    }

    bool contains(std::uint32_t position) const
    {
        return (levels[0][position >> wordShift] >> (position % wordBits) & 1) != 0;
    }

    void insert(std::uint32_t position)
    {
        for (std::vector<std::uint64_t>& level : levels) {
            std::uint64_t& word = level[position >> wordShift];
            const bool wasEmpty = word == 0;
            word |= std::uint64_t{1} << (position % wordBits);
            if (!wasEmpty)
                return;
            position >>= wordShift;
        }
    }

    // Removes position; false if it was not in the set.
    bool remove(std::uint32_t position)
    {
        if (!contains(position))
            return false;
        for (std::vector<std::uint64_t>& level : levels) {
            std::uint64_t& word = level[position >> wordShift];
            word &= ~(std::uint64_t{1} << (position % wordBits));
            if (word != 0)
                break;
            position >>= wordShift;
        }
        return true;
    }

    // The largest position in the set, which must not be empty.
    std::uint32_t largest() const
    {
        std::uint32_t index = 0;
        for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
            const std::uint64_t word = (*level)[index];
            index = index * wordBits + (wordBits - 1 - static_cast<unsigned>(std::countl_zero(word)));
        }
        return index;
    }
};

} // namespace

void countMisses()
{
    const auto itemsRead = static_cast<std::int32_t>(requests.size());
    std::int64_t missCount = 0;
    std::int64_t filled = 0;
    std::int64_t neverAgain = 0;
    // Next uses lie in 1 .. itemsRead, or are requestCount ("none").
    PositionSet cached(static_cast<std::size_t>(itemsRead) + 1);

    for (std::int32_t position = 0; position < itemsRead; ++position) {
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
