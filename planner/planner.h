// The cache-miss planner behind rudeziv: its program-wide values and the
// steps that main calls. How a request file is counted is told in plan.cpp,
// which chooses; the steps it runs, readRequests, buildNextUse and
// countMisses, live in read_requests.h, next_use.h and track_count.h.
#pragma once

#include <cstdint>

namespace planner {

// N, the number of requests the file claims. Positions from the number of
// items actually read up to N-1 are requests for item 0; they are counted
// without being read.
extern std::int32_t requestCount;
// K, the number of cache slots; zero or negative admits nothing.
extern std::int32_t capacity;
// The result: how many requests found their item outside the cache.
extern std::int32_t misses;
// 0 when the result file was written in full, otherwise the host's error
// code.
extern int resultWriteError;

// Reads "rudeziv.in" and leaves its count in misses (plan.cpp). Unreadable
// or malformed input is never reported: values that cannot be read stay 0.
// Throws std::bad_alloc where the system refuses the memory the items need.
void countRequests();
// Writes misses and CR LF to "rudeziv.out"; records a failure in
// resultWriteError.
void writeMisses();

// Restores every value to its state at program start (for tests).
void resetTables();

} // namespace planner
