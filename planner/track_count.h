// The step that counts the misses (track_count.cpp): the fewest misses,
// counted forwards as interval scheduling on K - 1 tracks, from each
// request's fit (next_use.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace planner {

// The count so far, from startCountingMisses to finishCountingMisses.
struct TrackCount {
    std::uint32_t played = 0; // requests played, from position 0 on
    std::int64_t hits = 0;    // of them, those that took a track
};

// Starts the count for `capacity` slots, at least 1, over `requestCount`
// positions.
void startCountingMisses();
// Plays the next `count` requests, in request order, given as their fits.
void countMisses(const std::int32_t* fits, std::size_t count);
TrackCount finishCountingMisses();

} // namespace planner
