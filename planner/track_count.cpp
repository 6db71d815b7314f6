// The fewest misses counted forwards, while the requests are read, with no
// table of them.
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
// a set of end positions in a tree of bitset words (end_tree.h), plus a
// count of tracks never used. Each request's p + 1, its fit, is looked up
// apart from the play (buildNextUse, next_use.h), so that the thread that
// reads the file can look it up while the one that plays plays the batch
// before.
#include "track_count.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <memory>

#include "constant_dispatch.h"
#include "end_tree.h"
#include "few_tracks.h"
#include "fit_masks.h"
#include "planner.h"

namespace planner {
namespace {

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
    return withConstant<1, mostLevels>(
        tree.height, [&]<unsigned Height>() { return playManyTracksOf<Height>(tree, fits, count, first); });
}

// The tracks, few or many, and the count so far: used on the counting
// thread only.
struct TrackState {
    FewTrackEnds fewTracks;
    EndTreeLevels manyTracks;
    bool few = true;
    TrackCount count;
};

std::unique_ptr<TrackState> tracks;

} // namespace

void startCountingMisses()
{
    assert(capacity > 0);
    tracks = std::make_unique<TrackState>();
    const std::int64_t trackCount = std::int64_t{capacity} - 1;
    tracks->few = trackCount <= mostFewTracks;
    if (tracks->few) {
        startFewTracks(tracks->fewTracks, static_cast<unsigned>(trackCount));
    } else {
        tracks->manyTracks.neverUsed = trackCount;
        tracks->manyTracks.mostPositions = static_cast<std::uint64_t>(std::max(requestCount, 1));
        tracks->manyTracks.height = levelsFor(tracks->manyTracks.mostPositions);
    }
}

void countMisses(const std::int32_t* fits, std::size_t count)
{
    TrackState& state = *tracks;
    assert(std::uint64_t{state.count.played} + count <= static_cast<std::uint64_t>(requestCount));
    state.count.hits += state.few ? playFewTracks(state.fewTracks, fits, count, state.count.played)
                                  : playManyTracks(state.manyTracks, fits, count, state.count.played);
    state.count.played += static_cast<std::uint32_t>(count);
}

TrackCount finishCountingMisses()
{
    const TrackCount count = tracks->count;
    tracks.reset();
    return count;
}

} // namespace planner
