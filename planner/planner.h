// The cache-miss planner behind rudeziv: program-wide tables and the four
// steps that meet only in them. The entry runs the steps once each, in the
// order declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "large_table.h"

namespace planner {

// "rudeziv.in" is read in blocks of up to this many bytes, each as much as
// one read of the system gives.
constexpr std::size_t readBlockSize = std::size_t{1} << 20;

// N, the number of requests the file claims. Positions from the number of
// items actually read up to N-1 are requests for item 0; they are counted
// without being stored.
extern std::int32_t requestCount;
// K, the number of cache slots; zero or negative admits nothing.
extern std::int32_t capacity;
// The items read, in request order. Its size is the count of items the file
// really holds (never more than requestCount). buildNextUse consumes it.
using RequestTable = LargeTable<std::int32_t>;
extern RequestTable requests;
// nextUse[p]: the next position after p that requests the same item, or
// requestCount when there is none; one entry for each item read.
extern RequestTable nextUse;
// The result: how many requests found their item outside the cache.
extern std::int32_t misses;
// 0 when the result file was written in full, otherwise the host's error
// code.
extern int resultWriteError;

// Reads "rudeziv.in" into requestCount, capacity and requests. Unreadable
// or malformed input is never reported: values that cannot be read stay 0.
void readRequests();
// Fills nextUse from requestCount and requests, turning the one table into
// the other in place: an item is not needed once its next use is known.
void buildNextUse();
// Plays the requests through the cache under farthest-next-use replacement
// and leaves the miss count in misses.
void countMisses();
// Writes misses and CR LF to "rudeziv.out"; records a failure in
// resultWriteError.
void writeMisses();

// Restores every table to its state at program start (for tests).
void resetTables();

} // namespace planner
