// The cache of few slots: the cached items' next uses, held sorted in a
// small array (in SSE2 registers, four to a register).
//
//   for each position p, whose next use is n:
//     if the smallest next use held is p:  a hit; take it out
//     else:                                a miss; room is made by, in
//                                          turn, a free slot, dropping an
//                                          item never requested again, or
//                                          taking out the largest next use
//                                          (Belady's farthest victim)
//     put n in where it sorts, unless it is "none": such an item is only
//     counted, as it takes a slot but can never hit
//
// A cached item is known by its next use alone: the item requested at p is
// cached exactly when p is the next use of a slot, since no two items share
// a position, and every next use held lies ahead of p, so p can only be
// the smallest. The array is a double-ended priority queue: a hit takes its
// smallest, an eviction its largest. It needs neither the items nor a
// table by item, so it costs the same whatever their width. Items never
// requested again are the only ones whose next uses could tie; counted
// apart, they leave every slot a different next use, and which of them goes
// changes no later hit. The reference is the linear scan of
// tests/planner_reference.h; tests/planner_test.cpp holds this path to it
// on both sides of mostFewSlots, and the SSE2 play to its portable twin.
#pragma once

#include <cstdint>

#include "fastpaths.h"

namespace planner {

// Up to this many slots the cache is the array; above it, the position tree
// of miss_count.cpp, whose cost does not grow with the slots.
constexpr std::int64_t mostFewSlots = 32;

// Play the requests read through a cache of `capacity` slots (1 to
// mostFewSlots) from nextUse and distantNextUses; leave the misses in
// `missCount` and return whether item 0 is cached at the end.
bool playFewSlotsPortable(std::int64_t& missCount);
#if BATCHCOUNTERS_SSE2
bool playFewSlotsSse2(std::int64_t& missCount);
inline bool playFewSlots(std::int64_t& missCount) { return playFewSlotsSse2(missCount); }
#else
inline bool playFewSlots(std::int64_t& missCount) { return playFewSlotsPortable(missCount); }
#endif

} // namespace planner
