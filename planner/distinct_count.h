// The count where there is a slot for every item (distinct_count.cpp): no
// item is ever evicted, so each misses once, at its first request, and
// counting the distinct items is the whole count, while they fit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace planner {

void startCountingDistinct();
// Takes the next items in request order; false once the distinct items
// come to more than `capacity`.
bool countDistinctWhileTheyFit(const std::int32_t* items, std::size_t count);
// Whether the distinct items of `items` alone fit in the slots, counted
// apart from the count above, which it leaves as it is.
bool distinctItemsFit(const std::int32_t* items, std::size_t count);
// Adds item 0 of the requests the file claims but does not hold; if all the
// distinct items fit, leaves their count in misses and returns true.
bool finishCountingDistinct();

} // namespace planner
