// The plays of few tracks, told in pseudo-code in few_tracks.h.
#include "few_tracks.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "constant_dispatch.h"
#include "fit_masks.h"

namespace planner {

void startFewTracks(FewTrackEnds& tracks, unsigned count)
{
    assert(count <= mostFewTracks);
    tracks.count = count;
    for (unsigned lane = 0; lane < mostFewTracks; ++lane)
        tracks.ends[lane] = lane < count ? neverUsedTrackEnd : unusedTrackEnd;
}

std::int64_t playFewTracksPlain(FewTrackEnds& tracks, const std::int32_t* fits, std::size_t count, std::uint32_t first)
{
    std::int32_t* const ends = tracks.ends;
    std::int32_t* const end = ends + tracks.count;
    assert(std::is_sorted(ends, ends + mostFewTracks));
    std::int64_t hits = 0;
    for (std::size_t index = 0; index < count; ++index) {
        // The ends at most fits are those before the first above it; a
        // request that asks for no track (fits 0) lies below every end but
        // those never used (-1).
        std::int32_t* const above = std::upper_bound(ends, end, fits[index]);
        if (fits[index] == 0 || above == ends)
            continue;
        std::copy(above, end, above - 1);
        end[-1] = static_cast<std::int32_t>(first + index);
        ++hits;
    }
    return hits;
}

#if BATCHCOUNTERS_SSE2
namespace {

constexpr std::size_t laneCount = 4;

// The play for exactly `Tracks` tracks, so that every lane group is a
// register and the lane where a new end comes in is known when compiling.
template <unsigned Tracks>
std::int64_t playSortedEndsSse2(FewTrackEnds& tracks, const std::int32_t* fits, std::size_t count, std::uint32_t first)
{
    constexpr unsigned groups = (Tracks + laneCount - 1) / laneCount;
    constexpr unsigned topGroup = (Tracks - 1) / laneCount;
    constexpr unsigned topLane = (Tracks - 1) % laneCount;
    __m128i ends[groups];
    for (unsigned group = 0; group < groups; ++group)
        ends[group] = _mm_load_si128(reinterpret_cast<const __m128i*>(tracks.ends + laneCount * group));
    const __m128i isTopLane =
        _mm_setr_epi32(topLane == 0 ? -1 : 0, topLane == 1 ? -1 : 0, topLane == 2 ? -1 : 0, topLane == 3 ? -1 : 0);
    std::int64_t hits = 0;
    const auto play = [&](std::int32_t fit, std::uint32_t position) {
        const __m128i fitsAll = _mm_set1_epi32(fit);
        const __m128i positionAll = _mm_set1_epi32(static_cast<std::int32_t>(position));
        // No end fits when even the smallest lies above p + 1.
        const __m128i noneFit = _mm_shuffle_epi32(_mm_cmpgt_epi32(ends[0], fitsAll), 0);
        __m128i moved[groups];
#pragma GCC unroll 8
        for (unsigned group = 0; group < groups; ++group) {
            // Each lane's upper neighbour; the top lane's is the new end.
            __m128i upper = _mm_srli_si128(ends[group], 4);
            if (group + 1 < groups)
                upper = _mm_or_si128(upper, _mm_slli_si128(ends[group + 1], 12));
            // A lane at or above the end taken out takes its neighbour: the
            // lanes whose upper neighbour lies above p + 1. The top lane's
            // is the new end, which lies above it, as do the unused ends.
            if (group == topGroup)
                upper = _mm_or_si128(_mm_andnot_si128(isTopLane, upper), _mm_and_si128(isTopLane, positionAll));
            const __m128i takes = _mm_andnot_si128(noneFit, _mm_cmpgt_epi32(upper, fitsAll));
            moved[group] = _mm_or_si128(_mm_andnot_si128(takes, ends[group]), _mm_and_si128(takes, upper));
        }
#pragma GCC unroll 8
        for (unsigned group = 0; group < groups; ++group)
            ends[group] = moved[group];
        hits += _mm_cvtsi128_si32(noneFit) == 0 ? 1 : 0;
    };
    // The smallest end only grows, so a request of the block whose fits lie
    // below the smallest end at its start misses: only the others are
    // played, each still without a branch on hit or miss. A request that
    // asks for no track (fits 0) lies below 1, and so below every end but
    // those never used (-1).
    for (std::size_t from = 0; from < count; from += maskRequests) {
        const std::int32_t* const block = fits + from;
        const std::size_t size = std::min(maskRequests, count - from);
        for (std::uint64_t playing = fitMaskSse2(block, size, std::max(_mm_cvtsi128_si32(ends[0]), 1)); playing != 0;
             playing &= playing - 1) {
            const auto lane = static_cast<unsigned>(std::countr_zero(playing));
            play(block[lane], static_cast<std::uint32_t>(first + from + lane));
        }
    }
    for (unsigned group = 0; group < groups; ++group)
        _mm_store_si128(reinterpret_cast<__m128i*>(tracks.ends + laneCount * group), ends[group]);
    return hits;
}

// Without tracks no interval is kept.
template <>
std::int64_t playSortedEndsSse2<0>(FewTrackEnds&, const std::int32_t*, std::size_t, std::uint32_t)
{
    return 0;
}

} // namespace

std::int64_t playFewTracksSse2(FewTrackEnds& tracks, const std::int32_t* fits, std::size_t count, std::uint32_t first)
{
    const std::int64_t hits = withConstant<0, mostFewTracks>(
        tracks.count, [&]<unsigned Tracks>() { return playSortedEndsSse2<Tracks>(tracks, fits, count, first); });
    assert(std::is_sorted(tracks.ends, tracks.ends + mostFewTracks));
    return hits;
}
#endif

} // namespace planner
