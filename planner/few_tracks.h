// The tracks of the forward count (track_count.cpp) when they are few: the
// positions where each track's last interval ends, held sorted in a small
// array (in SSE2 registers, four to a register).
//
//   for each position t, whose item was last requested at p:
//     no p:       a miss
//     p = t - 1:  a hit that holds no track (counted where p is looked up)
//     otherwise:  c = how many ends are at most p + 1
//                 c = 0: a miss
//                 else:  a hit; the end c-1 (the latest of them, best fit)
//                        goes, those above it move down one, and t, which
//                        lies above them all, becomes the last end
//
// Tracks never used end at -1, below every position, so they are taken only
// when no used one fits, and the array stays sorted without a count of
// them. The SSE2 play does the step without a branch on hit or miss, which
// no processor foresees: each lane takes its upper neighbour exactly when it
// lies at or above the end taken out. It skips, by a mask of 64 requests at
// a time, those that fit below the smallest end: they all miss.
// playFewTracksPlain plays the steps as written, one request at a time, with
// a binary search: the definition, and the form where there is no SSE2.
// The reference is the linear scan of tests/planner_reference.h, to which
// tests/planner_test.cpp holds the count, and tests/planner_fastpaths_test.cpp
// holds the SSE2 play to the plain one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fastpaths.h"

namespace planner {

// Up to this many tracks (cache slots less one) the ends are the array;
// above it, the end tree of track_count.cpp.
constexpr std::int64_t mostFewTracks = 32;

// The ends, ascending; the lanes beyond `count` hold unusedTrackEnd, above
// every position, so that they are never taken and the array stays sorted.
struct FewTrackEnds {
    alignas(16) std::int32_t ends[mostFewTracks];
    unsigned count = 0;
};
constexpr std::int32_t unusedTrackEnd = INT32_MAX;
constexpr std::int32_t neverUsedTrackEnd = -1;

// Sets up `count` tracks (0 to mostFewTracks), none used yet.
void startFewTracks(FewTrackEnds& tracks, unsigned count);

// Plays `count` requests from position `first` on, given as the ends their
// intervals fit on: returns how many take a track.
std::int64_t playFewTracksPlain(FewTrackEnds& tracks, const std::int32_t* fits, std::size_t count, std::uint32_t first);
#if BATCHCOUNTERS_SSE2
std::int64_t playFewTracksSse2(FewTrackEnds& tracks, const std::int32_t* fits, std::size_t count, std::uint32_t first);
#endif

inline std::int64_t playFewTracks(FewTrackEnds& tracks, const std::int32_t* fits, std::size_t count,
                                  std::uint32_t first)
{
    return BATCHCOUNTERS_BUILD_FORM(playFewTracksPlain, playFewTracksSse2)(tracks, fits, count, first);
}

// The forms beside the plain definition, for the tests.
using FewTracksForm = std::int64_t (*)(FewTrackEnds&, const std::int32_t*, std::size_t, std::uint32_t);
inline std::vector<fastpaths::NamedForm<FewTracksForm>> playFewTracksForms()
{
    return {BATCHCOUNTERS_WITH_SSE2({"Sse2", playFewTracksSse2})};
}

} // namespace planner
