// The farthest-next-use miss count, by Belady's rule: when a miss finds the
// cache full, the item evicted is the one whose next use lies farthest
// ahead, which gives the fewest misses there can be.
//
//   for each position p, whose next use is n:
//     p is a cached next use:  a hit; take p out
//     otherwise:               a miss; make room if the cache is full (an
//                              item never requested again, else the
//                              farthest next use)
//     cache n, or only count it when it is "none"
//
// A cached item is known by the position of its next request: the item
// requested at position j is in the cache exactly when j is the next use of
// one of the cached slots. The count takes one of these paths:
//
//   capacity <= 0                      every request misses
//   distinct items <= capacity         each item misses once
//   capacity <= mostFewSlots           the slots' next uses in an array,
//                                      scanned whole (few_slots.h)
//   otherwise                          the position tree below
//
// In the position tree the cache is a set of next-use positions (plus a
// count of items never requested again, whose next use is "none"), and the
// hit test, the farthest victim and each update are a few word operations
// on a bitset over positions, kept as a tree of summary words (a bitset
// tree: van Emde Boas-like summary levels of fixed height). The reference
// for all of them is the linear scan of tests/planner_reference.h, to which
// tests/planner_test.cpp holds each path on random sequences.
#include <algorithm>
#include <bit>
#include <cassert>
#include <type_traits>
#include <vector>

#include "bitset_words.h"
#include "few_slots.h"
#include "large_table.h"
#include "planner.h"

namespace planner {
namespace {

// How many requests ahead the bitset word of a coming admission is fetched.
constexpr std::size_t bitsetPrefetchDistance = 16;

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

    // Every summary bit above is set too, whether it was already or not.
    // The words above are few and in cache, while a test of whether the
    // word was empty is a branch no processor foresees when the cached
    // positions are sparse: setting them all is far cheaper than a
    // mispredicted branch.
    void insert(std::size_t position)
    {
        levels[0][position >> wordShift] |= bitOf(position);
        summarise(position);
    }

    // Sets the summary bits above the word of `position`.
    void summarise(std::size_t position)
    {
        for (unsigned level = 1; level < Levels; ++level) {
            position >>= wordShift;
            levels[level][position >> wordShift] |= bitOf(position);
        }
    }

    void remove(std::size_t position)
    {
        assert(contains(position));
        for (unsigned level = 0; level < Levels; ++level, position >>= wordShift) {
            std::uint64_t& word = levels[level][position >> wordShift];
            word &= ~bitOf(position);
            if (word != 0)
                return;
        }
    }

    // Takes out `position`, the largest in the set, and returns the largest
    // left, or 0 when none is. Every bit left in the words on the way
    // up lies below the one taken out, so the first word not left empty
    // leads down to it: mostly the same word, or one word further down.
    std::size_t takeLargest(std::size_t position)
    {
        assert(contains(position));
        std::size_t index = position;
        for (unsigned level = 0; level < Levels; ++level, index >>= wordShift) {
            std::uint64_t& word = levels[level][index >> wordShift];
            word &= ~bitOf(index);
            if (word != 0) {
                index = (index & ~std::size_t{wordBits - 1}) | highestBit(word);
                while (level-- > 0)
                    index = index * wordBits + highestBit(levels[level][index]);
                return index;
            }
        }
        return 0;
    }
};

// Plays the requests through the cache. The requests are played a word of
// positions at a time, with that word held in a register: hits and next
// uses close ahead, which are most of the work when items come back soon,
// then never wait on the word in memory.
//
// The largest position in the set is kept as it changes: an insertion can
// only raise it, a hit takes out the smallest position (so the largest only
// when it is the last), and after an eviction the new largest is the next
// one down, which lies close by.
//
// With few slots for many items, most misses bring in an item whose next use
// lies beyond every other, so that it is the very one the next miss evicts.
// Such a position is held apart, outside the set, while no other is: putting
// it in and taking it out again would walk the tree twice, across long
// stretches of empty words. The victim of a miss is the larger of the held
// position and the set's largest, and a request for the held position hits.
// What the play reads and never changes.
template <typename Entry>
struct PlayInput {
    const Entry* distance;
    std::size_t itemsRead;
    std::size_t none;
    std::int64_t slots;
};

// Everything the play changes.
struct PlayState {
    const std::int32_t* distant; // the next distant use is *--distant
    std::size_t largest = 0;
    std::int64_t missCount = 0;
    std::int64_t filled = 0;
    std::int64_t neverAgain = 0;
    std::size_t held = 0; // 0: none (no next use is position 0)
};

template <unsigned Levels, typename Entry>
struct Player {
    PositionSet<Levels>& cached;
    PlayInput<Entry> input;
    PlayState state;

    void playAll()
    {
        for (std::size_t base = 0; base < input.itemsRead; base += wordBits) {
            if (state.filled < input.slots)
                playWord<true>(base);
            else
                playWord<false>(base);
        }
    }

    // A miss, and the slot it takes (Belady's rule: the victim is the
    // cached item whose next use lies farthest ahead). While Filling, a free
    // slot may still be there; then an item never requested again goes
    // first, for which of them goes does not change any later hit; then
    // the held position or the set's largest, whichever is larger. `current`
    // is the word being played, which the set's walk must see.
    template <bool Filling>
    void countMissAndEvict(PlayState& play, std::int64_t slots, std::size_t word, std::uint64_t& current)
    {
        ++play.missCount;
        if (Filling && play.filled < slots) {
            ++play.filled;
        } else if (play.neverAgain > 0) {
            --play.neverAgain;
        } else if (play.held > play.largest) {
            play.held = 0;
        } else {
            // The set and the held position hold `slots` positions, all of
            // them cached items with a next use. Taking the largest needs
            // another one left in the set to lead down to (the words that
            // hits left empty may still be marked above).
            assert(play.largest != 0);
            cached.levels[0][word] = current;
            if (slots > (play.held != 0 ? 2 : 1)) {
                play.largest = cached.takeLargest(play.largest);
            } else {
                cached.remove(play.largest);
                play.largest = 0;
            }
            current = cached.levels[0][word];
        }
    }

    // Caches `next`, the next use of the request just played: an item never
    // requested again is only counted; a next use beyond every other is held
    // apart while none is; any other goes into the set, or into `current`
    // when it lies in the word being played.
    void cacheNextUse(PlayState& play, std::size_t none, std::size_t next, std::size_t word, std::uint64_t& current)
    {
        if (next == none) {
            ++play.neverAgain;
            return;
        }
        if (play.held == 0 && next > play.largest) {
            play.held = next;
            return;
        }
        play.largest = std::max(play.largest, next);
        if ((next >> wordShift) != word) {
            cached.insert(next);
        } else {
            if (current == 0)
                cached.summarise(next);
            current |= bitOf(next);
        }
    }

    // Plays the positions of one word. The input and the state are worked
    // on in copies, taken once and the state given back once: the counts are
    // 64-bit integers like the words, and stores to words could otherwise
    // change them, as far as the compiler can tell.
    template <bool Filling>
    void playWord(std::size_t base)
    {
        const PlayInput<Entry> in = input;
        PlayState play = state;
        std::uint64_t* const words = cached.levels[0];
        const std::size_t word = base >> wordShift;
        const std::size_t end = std::min(base + wordBits, in.itemsRead);
        std::uint64_t current = words[word];
        std::uint64_t bit = 1; // the bit of `position` in its word
        for (std::size_t position = base; position < end; ++position, bit <<= 1) {
            // Only a next use in another word may be out of cache.
            const std::size_t ahead = position + bitsetPrefetchDistance;
            const std::size_t aheadStep =
                ahead < in.itemsRead ? static_cast<std::make_unsigned_t<Entry>>(in.distance[ahead]) : 0;
            if (aheadStep > wordBits)
                cached.prefetch(std::min(ahead + aheadStep, in.itemsRead));
            // Distances are never negative, whatever the width.
            const std::size_t step = static_cast<std::make_unsigned_t<Entry>>(in.distance[position]);
            const std::size_t use = position + step;
            // The usual case, a hit whose item comes back within the items
            // read: the word was not empty, so the summary bits above it
            // are set whatever becomes of it.
            if (step != 0 && (current & bit) != 0 && use < in.itemsRead) {
                current ^= bit;
                play.largest = std::max(play.largest, use);
                if ((use >> wordShift) == word)
                    current |= bitOf(use);
                else
                    cached.insert(use);
                continue;
            }
            const std::size_t next = step != 0 ? use : static_cast<std::size_t>(*--play.distant);
            assert(next > position);
            const std::uint64_t hit = current & bit;
            current ^= hit;
            if (hit == 0 && position == play.held && play.held != 0)
                play.held = 0; // a hit, on the position held apart
            else if (hit == 0)
                countMissAndEvict<Filling>(play, in.slots, word, current);
            assert(play.held == 0 || play.held > position);
            cacheNextUse(play, in.none, next, word, current);
        }
        words[word] = current;
        state = play;
    }
};

// Sets up the tree for positions 0 .. size-1 and plays the requests on it;
// true if item 0 is cached at the end.
template <unsigned Levels>
bool playWith(std::size_t size, std::int64_t& missCount)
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
    const std::size_t itemsRead = nextUse.size();
    std::size_t held = 0;
    nextUse.visit([&](const auto& distances) {
        using Entry = typename std::remove_reference_t<decltype(distances)>::value_type;
        Player<Levels, Entry> player{cached,
                                     {distances.data(), itemsRead, static_cast<std::size_t>(requestCount), capacity},
                                     {distantNextUses.data() + distantNextUses.size()}};
        player.playAll();
        missCount = player.state.missCount;
        held = player.state.held;
    });
    return static_cast<std::int64_t>(itemsRead) < requestCount && (cached.contains(itemsRead) || held == itemsRead);
}

// How many different items `items` holds, counting item 0 too when
// `withZero`, but only so far as to tell whether there are more than
// `enough`. The items are marked in a table indexed by their value, a
// stretch at a time, and the marks are counted after each stretch.
// Wide items are not counted here: more than `enough` is all it says.
template <typename Entry>
std::int64_t narrowItemsUpTo(const LargeTable<Entry>& items, bool withZero, std::int64_t enough)
{
    if constexpr (sizeof(Entry) >= sizeof(std::int32_t)) {
        return enough + 1;
    } else {
        using Value = std::make_unsigned_t<Entry>;
        std::vector<std::uint8_t> seen(std::size_t{1} << (8 * sizeof(Entry)));
        seen[0] = withZero ? 1 : 0;
        constexpr std::size_t stretch = std::size_t{1} << 16;
        std::int64_t distinct = withZero ? 1 : 0;
        for (std::size_t from = 0; from < items.size() && distinct <= enough; from += stretch) {
            const std::size_t to = std::min(from + stretch, items.size());
            for (std::size_t position = from; position < to; ++position)
                seen[static_cast<Value>(items[position])] = 1;
            distinct = std::count(seen.begin(), seen.end(), std::uint8_t{1});
        }
        return distinct;
    }
}

// The position tree of the height that `size` positions need.
bool playInPositionTree(std::size_t size, std::int64_t& missCount)
{
    switch (levelsFor(size)) {
    case 1: return playWith<1>(size, missCount);
    case 2: return playWith<2>(size, missCount);
    case 3: return playWith<3>(size, missCount);
    case 4: return playWith<4>(size, missCount);
    case 5: return playWith<5>(size, missCount);
    default: return playWith<mostLevels>(size, missCount);
    }
}

} // namespace

void countFewestMisses()
{
    if (capacity > 0) {
        // The requests the file claims but does not hold are for item 0.
        const bool tailOfZeros = static_cast<std::int64_t>(requests.size()) < requestCount;
        const std::int64_t distinct =
            requests.visit([&](const auto& items) { return narrowItemsUpTo(items, tailOfZeros, capacity); });
        if (distinct > capacity) {
            buildNextUse();
        } else {
            distinctItems = distinct;
        }
    }
    countMisses(); // which needs no next use with no slots or room for every item
}

void countMisses()
{
    // Without slots every request misses, those the file claims but does
    // not hold included.
    if (capacity <= 0) {
        misses = std::max(requestCount, 0);
        return;
    }
    // With room for every item none is ever evicted: each misses once.
    if (distinctItems <= capacity) {
        misses = static_cast<std::int32_t>(distinctItems);
        return;
    }
    // Next uses lie in 1 .. itemsRead, or are requestCount ("none").
    const std::size_t itemsRead = nextUse.size();
    const std::size_t size = itemsRead + 1;
    std::int64_t missCount = 0;
    const bool itemZeroCached =
        capacity <= mostFewSlots ? playFewSlots(missCount) : playInPositionTree(size, missCount);
    // The rest are all requests for item 0: the first of them misses unless
    // item 0 is cached, and from then on item 0 stays cached and every one
    // hits.
    if (static_cast<std::int64_t>(itemsRead) < requestCount && !itemZeroCached)
        ++missCount;
    misses = static_cast<std::int32_t>(missCount);
}

} // namespace planner
