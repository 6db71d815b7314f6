// The items of the request file handed to a count in order, a batch at a
// time: on the counting thread itself, or read and made ready on a thread
// of its own while the count takes the batches before (read_ahead.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "read_requests.h"

namespace planner {

// Makes a batch of items ready for the count, in place: on the reading
// thread where there is one.
using PrepareBatch = void (*)(std::int32_t* items, std::size_t count);
// Takes a batch, in request order; false when the count needs no more.
using CountBatch = bool (*)(const std::int32_t* items, std::size_t count);

// Hands the next `left` items of `in` to `count`, each batch first made
// ready by `prepare`, until `count` says to stop (false is returned then) or
// the items end. With `readAhead`, and where the system gives a thread,
// they are read and made ready on that thread while the batches before are
// counted. What `prepare` throws (it may run out of memory) is thrown here,
// once the reading thread is stopped.
bool countBatches(RequestFile& in, std::uint32_t left, PrepareBatch prepare, CountBatch count, bool readAhead);

} // namespace planner
