// The farthest-next-use miss count. A cached item is known by the position
// of its next request: the item requested at position j is in the cache
// exactly when j is the next use of one of the cached slots. So the cache is
// a set of next-use positions (plus a count of items never requested again,
// whose next use is "none"), and the hit test, the farthest victim and each
// update are a few word operations on a bitset over positions.
#include <algorithm>
#include <bit>

#include "large_table.h"
#include "planner.h"

namespace planner {
namespace {

constexpr unsigned wordBits = 64;
constexpr unsigned wordShift = 6;
// How many requests ahead the bitset word of a coming admission is fetched.
constexpr std::size_t prefetchDistance = 16;
// 64^6 positions is far beyond 32 bits.
constexpr unsigned mostLevels = 6;

std::uint64_t bitOf(std::size_t position) { return std::uint64_t{1} << (position % wordBits); }

// A set of positions as a tree of 64-bit words, with its height fixed at
// compile time so that every walk through it is straight code: bit i of a
// word on level k+1 says that word i below it, on level k, is not zero. All
// levels share one block of words, the positions' own level first.
//
// Every position in the set lies ahead of the request being played, so a
// hit (removing the position being played) clears only its own bit: a word
// it leaves empty lies below every position in the set, and a summary bit
// that still points at it is never the highest of its word on the way to
// the largest position.
template <unsigned Levels>
struct PositionSet {
    std::uint64_t* levels[Levels] = {};

    explicit PositionSet(ZeroedTable<std::uint64_t>& words, const std::size_t (&offsets)[mostLevels])
    {
        for (unsigned level = 0; level < Levels; ++level)
            levels[level] = words.entries + offsets[level];
    }

    void prefetch(std::size_t position) const { __builtin_prefetch(&levels[0][position >> wordShift]); }

    bool contains(std::size_t position) const { return (levels[0][position >> wordShift] & bitOf(position)) != 0; }

    // A word that is not empty has every summary bit above it set already.
    // Otherwise the update touches every level without testing: the levels
    // above are few and in cache.
    void insert(std::size_t position)
    {
        std::uint64_t& word = levels[0][position >> wordShift];
        const bool summarised = word != 0;
        word |= bitOf(position);
        if (!summarised)
            summarise(position);
    }

    // Sets the summary bits above the word of `position`, as the first
    // insertion into an empty word does.
    void summarise(std::size_t position)
    {
        for (unsigned level = 1; level < Levels; ++level) {
            position >>= wordShift;
            levels[level][position >> wordShift] |= bitOf(position);
        }
    }

    void remove(std::size_t position)
    {
        std::uint64_t emptied = ~std::uint64_t{0}; // all ones while the word below became empty
        for (unsigned level = 0; level < Levels; ++level) {
            std::uint64_t& word = levels[level][position >> wordShift];
            word &= ~(bitOf(position) & emptied);
            emptied = std::uint64_t{0} - static_cast<std::uint64_t>(word == 0);
            position >>= wordShift;
        }
    }

    // The largest position in the set, which must not be empty.
    std::size_t largest() const
    {
        std::size_t index = 0;
        for (unsigned level = Levels; level-- > 0;) {
            const std::uint64_t word = levels[level][index];
            index = index * wordBits + (wordBits - 1 - static_cast<unsigned>(std::countl_zero(word)));
        }
        return index;
    }
};

struct Count {
    std::int64_t misses = 0;
    std::int64_t filled = 0;
    std::int64_t neverAgain = 0;
};

// The requests are played a word of positions at a time, with that word
// held in a register: hits and next uses close ahead, which are most of the
// work when items come back soon, then never wait on the word in memory.
// It goes back to memory only for the walk to the largest position.
template <unsigned Levels>
void playRequests(PositionSet<Levels>& cached, std::size_t itemsRead, Count& count)
{
    const auto none = static_cast<std::size_t>(requestCount);
    const std::int32_t* const next = nextUse.data();
    std::uint64_t* const words = cached.levels[0];
    for (std::size_t base = 0; base < itemsRead; base += wordBits) {
        const std::size_t word = base >> wordShift;
        const std::size_t end = std::min(base + wordBits, itemsRead);
        std::uint64_t current = words[word];
        for (std::size_t position = base; position < end; ++position) {
            if (position + prefetchDistance < itemsRead)
                cached.prefetch(std::min(static_cast<std::size_t>(next[position + prefetchDistance]), itemsRead));
            const bool hit = (current & bitOf(position)) != 0;
            current &= ~bitOf(position);
            if (!hit) {
                ++count.misses;
                if (count.filled < capacity) {
                    ++count.filled;
                } else if (capacity <= 0) {
                    continue; // nothing is ever admitted
                } else if (count.neverAgain > 0) {
                    --count.neverAgain; // which of them goes does not change any later hit
                } else {
                    words[word] = current;
                    cached.remove(cached.largest());
                    current = words[word];
                }
            }
            const auto use = static_cast<std::size_t>(next[position]);
            if (use == none) {
                ++count.neverAgain;
            } else if ((use >> wordShift) != word) {
                cached.insert(use);
            } else {
                if (current == 0)
                    cached.summarise(use);
                current |= bitOf(use);
            }
        }
        words[word] = current;
    }
}

// Sets up the tree for positions 0 .. size-1 and plays the requests on it.
template <unsigned Levels>
bool playWith(std::size_t size, std::size_t itemsRead, Count& count)
{
    std::size_t offsets[mostLevels] = {};
    std::size_t total = 0;
    for (unsigned level = 0; level < Levels; ++level) {
        size = (size + wordBits - 1) / wordBits;
        offsets[level] = total;
        total += size;
    }
    ZeroedTable<std::uint64_t> words(total);
    PositionSet<Levels> cached(words, offsets);
    playRequests(cached, itemsRead, count);
    return itemsRead < static_cast<std::size_t>(requestCount) && cached.contains(itemsRead);
}

// The height of the tree over `size` positions: its top level is one word.
unsigned levelsFor(std::size_t size)
{
    unsigned levels = 1;
    for (std::size_t words = (size + wordBits - 1) / wordBits; words > 1; words = (words + wordBits - 1) / wordBits)
        ++levels;
    return levels;
}

} // namespace

void countMisses()
{
    const std::size_t itemsRead = nextUse.size();
    Count count;
    // Next uses lie in 1 .. itemsRead, or are requestCount ("none").
    const std::size_t size = itemsRead + 1;
    bool itemZeroCached = false;
    switch (levelsFor(size)) {
    case 1: itemZeroCached = playWith<1>(size, itemsRead, count); break;
    case 2: itemZeroCached = playWith<2>(size, itemsRead, count); break;
    case 3: itemZeroCached = playWith<3>(size, itemsRead, count); break;
    case 4: itemZeroCached = playWith<4>(size, itemsRead, count); break;
    case 5: itemZeroCached = playWith<5>(size, itemsRead, count); break;
    default: itemZeroCached = playWith<mostLevels>(size, itemsRead, count); break;
    }

    // The rest are all requests for item 0: the first of them misses unless
    // item 0 is cached, and from then on item 0 stays cached and every one
    // hits. Without slots each of them misses.
    const auto claimed = static_cast<std::int64_t>(requestCount);
    if (static_cast<std::int64_t>(itemsRead) < claimed) {
        if (capacity <= 0)
            count.misses += claimed - static_cast<std::int64_t>(itemsRead);
        else if (!itemZeroCached)
            ++count.misses;
    }
    misses = static_cast<std::int32_t>(count.misses);
}

} // namespace planner
