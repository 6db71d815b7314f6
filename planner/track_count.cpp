// The fewest misses counted forwards, while the requests are read, with no
// table of them and no next uses.
//
// A request hits when its item stayed cached since the item's previous
// request, so the hits of any schedule are intervals (previous request,
// this request) of positions. A schedule can keep a set of them exactly
// when at every position at most K-1 kept intervals lie open around it (the
// K-th slot holds the item requested there), and the fewest misses keep the
// most intervals so. That is interval scheduling on K-1 tracks, which the
// greedy by earliest end solves exactly when it gives each interval the
// track that became free latest before it opens (best fit; Faigle and
// Nawijn, Carlisle and Lloyd). The intervals come in order of their ends as
// the requests do:
//
//   for each position t, whose item was last requested at p:
//     no p:       a miss (the item's first request)
//     p = t - 1:  a hit, around which no position lies: it needs no track
//     otherwise:  of the tracks whose last interval ends at or before p + 1
//                 (a track never used ends before every position), the one
//                 that ends latest takes (p, t) and ends at t: a hit; with
//                 no such track, a miss
//
// It gives the same count as Belady's farthest-next-use rule, which the
// tests hold it to through the linear scan of tests/planner_reference.h.
// The tracks are a sorted array for few of them (few_tracks.h); for more,
// a set of end positions in a tree of bitset words (below), plus a count of
// tracks never used. Each request's p + 1 is looked up apart from the play
// (lookUpFits), so that the thread that reads the file can look it up while
// the one that plays plays the batch before.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <memory>

#include "bitset_words.h"
#include "fit_masks.h"
#include "few_tracks.h"
#include "large_table.h"
#include "latest_positions.h"
#include "planner.h"

namespace planner {

std::uint32_t PreviousRequests::exchangeOther(std::int32_t item, std::uint32_t position)
{
    if (others.bits == 0) {
        others.multiplier = drawMultiplier();
        others.resize(4);
    }
    return static_cast<std::uint32_t>(others.exchange(item, position, -1) + 1);
}

namespace {

constexpr std::uint32_t noEnd = UINT32_MAX;

// The end positions of the used tracks, as a tree of 64-bit words: bit i of
// a word on level k+1 says that word i below it is not zero. The levels
// grow, by doubling, with the positions played, so that a file's tree is
// as large as the requests it holds; never beyond the positions the file
// claims, so that the top level stays one word.
struct EndTreeLevels {
    LargeTable<std::uint64_t> levels[mostLevels];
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

// The requests are played a mask at a time: the mask of those whose fits
// reach leastFits() are the hits, and only they touch the tree. A hit that
// raises leastFits() (it took the smallest end, or the last track never
// used) clears the bits of the block's later requests that no longer
// reach it.
template <unsigned Height>
std::int64_t playManyTracksOf(EndTreeLevels& tree, const std::int32_t* fits, std::size_t count, std::uint32_t first)
{
    EndTree<Height> tracks(tree);
    std::int64_t hits = 0;
    for (std::size_t from = 0; from < count; from += maskRequests) {
        const std::int32_t* const block = fits + from;
        const std::size_t size = std::min(maskRequests, count - from);
        const auto position = static_cast<std::uint32_t>(first + from);
        std::int32_t least = tracks.leastFits();
        std::uint64_t taking = fitMask(block, size, least);
        hits += std::popcount(taking);
        while (taking != 0) {
            const unsigned lane = lowestBit(taking);
            taking &= taking - 1;
            if (tracks.take(static_cast<std::uint32_t>(block[lane]), position + lane) && tracks.leastFits() != least) {
                assert(tracks.leastFits() > least);
                least = tracks.leastFits();
                const std::uint64_t still = fitMask(block, size, least);
                hits -= std::popcount(taking & ~still);
                taking &= still;
            }
        }
    }
    tracks.giveBack(tree);
    return hits;
}

std::int64_t playManyTracks(EndTreeLevels& tree, const std::int32_t* fits, std::size_t count, std::uint32_t first)
{
    tree.makeRoomFor(std::uint64_t{first} + count);
    switch (tree.height) {
    case 1: return playManyTracksOf<1>(tree, fits, count, first);
    case 2: return playManyTracksOf<2>(tree, fits, count, first);
    case 3: return playManyTracksOf<3>(tree, fits, count, first);
    case 4: return playManyTracksOf<4>(tree, fits, count, first);
    case 5: return playManyTracksOf<5>(tree, fits, count, first);
    default: return playManyTracksOf<mostLevels>(tree, fits, count, first);
    }
}

// While there is a slot for every item seen, the count is the distinct
// items (from startCountingDistinct to finishCountingDistinct).
struct DistinctCount {
    PreviousRequests previous;
    std::uint32_t played = 0;
    std::int64_t distinct = 0;
};

std::unique_ptr<DistinctCount> distinctCount;

// The count's state, from startForwardCount to finishForwardCount. The
// lookups' fields (previous, lookedUp, repeats) and the play's (the rest)
// may be used by two threads at once: each thread touches only its own,
// and writes them only once a batch. finishForwardCount, which runs once
// the reading thread is joined, reads both.
struct ForwardCount {
    PreviousRequests previous;
    std::uint32_t lookedUp = 0;
    std::int64_t repeats = 0;
    FewTrackEnds fewTracks;
    EndTreeLevels manyTracks;
    bool few = true;
    std::uint32_t played = 0;
    std::int64_t hits = 0;
};

std::unique_ptr<ForwardCount> forward;

} // namespace

void startForwardCount()
{
    assert(capacity > 0);
    forward = std::make_unique<ForwardCount>();
    const std::int64_t tracks = std::int64_t{capacity} - 1;
    forward->few = tracks <= mostFewTracks;
    if (forward->few) {
        startFewTracks(forward->fewTracks, static_cast<unsigned>(tracks));
    } else {
        forward->manyTracks.neverUsed = tracks;
        forward->manyTracks.mostPositions = static_cast<std::uint64_t>(std::max(requestCount, 1));
        forward->manyTracks.height = levelsFor(forward->manyTracks.mostPositions);
    }
}

void lookUpFits(std::int32_t* items, std::size_t count)
{
    ForwardCount& state = *forward;
    assert(std::uint64_t{state.lookedUp} + count <= static_cast<std::uint64_t>(requestCount));
    std::int64_t repeats = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const auto position = static_cast<std::uint32_t>(state.lookedUp + index);
        const std::uint32_t previousPlusOne = state.previous.exchange(items[index], position);
        // A repeat of the request just before hits, and needs no track.
        const bool repeat = previousPlusOne == position && position != 0;
        repeats += repeat ? 1 : 0;
        // Positions are below 2^31 - 1, so fits are too.
        items[index] = repeat ? 0 : static_cast<std::int32_t>(previousPlusOne);
    }
    state.repeats += repeats;
    state.lookedUp += static_cast<std::uint32_t>(count);
}

void playFits(const std::int32_t* fits, std::size_t count)
{
    ForwardCount& state = *forward;
    // Only the play's own fields: the lookups may be at the next batch.
    assert(std::uint64_t{state.played} + count <= static_cast<std::uint64_t>(requestCount));
    state.hits += state.few ? playFewTracks(state.fewTracks, fits, count, state.played)
                            : playManyTracks(state.manyTracks, fits, count, state.played);
    state.played += static_cast<std::uint32_t>(count);
}

namespace {

// Where countForward turns items into fits: static storage, as it is on
// the counting thread only, rather than a stack that a small limit leaves
// short.
std::int32_t forwardFits[4096];

} // namespace

void countForward(const std::int32_t* items, std::size_t count)
{
    std::int32_t(&fits)[4096] = forwardFits;
    for (std::size_t from = 0; from < count; from += std::size(fits)) {
        const std::size_t part = std::min(count - from, std::size(fits));
        std::copy_n(items + from, part, fits);
        lookUpFits(fits, part);
        playFits(fits, part);
    }
}

void finishForwardCount()
{
    // The requests the file claims but does not hold are all for item 0:
    // the first of them is played, and every later one repeats it and hits.
    assert(forward->played == forward->lookedUp);
    if (static_cast<std::int64_t>(forward->played) < requestCount) {
        const std::int32_t itemZero = 0;
        countForward(&itemZero, 1);
    }
    misses = static_cast<std::int32_t>(std::int64_t{forward->played} - forward->hits - forward->repeats);
    forward.reset();
}

void startCountingDistinct() { distinctCount = std::make_unique<DistinctCount>(); }

bool countDistinctWhileTheyFit(const std::int32_t* items, std::size_t count)
{
    DistinctCount& state = *distinctCount;
    std::int64_t firstRequests = 0;
    for (std::size_t index = 0; index < count; ++index)
        firstRequests += state.previous.exchange(items[index], state.played + static_cast<std::uint32_t>(index)) == 0;
    state.played += static_cast<std::uint32_t>(count);
    state.distinct += firstRequests;
    return state.distinct <= capacity;
}

bool finishCountingDistinct()
{
    DistinctCount& state = *distinctCount;
    // The requests the file claims but does not hold are for item 0.
    const bool tailOfZeros = static_cast<std::int64_t>(state.played) < requestCount;
    if (tailOfZeros && state.previous.exchange(0, state.played) == 0)
        ++state.distinct;
    const bool fit = state.distinct <= capacity;
    if (fit)
        misses = static_cast<std::int32_t>(state.distinct);
    distinctCount.reset();
    return fit;
}

} // namespace planner
