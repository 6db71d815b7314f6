// The count of a request file on several processors (parallel_count.cpp):
// its blocks read at once by several threads, each request linked to the
// one before it of its item by the thread that owns the item, and the
// requests counted in order on the thread that started it all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "read_requests.h"

namespace planner {

// What each block's requests are counted for: on tracks (their links and
// their play), or only their distinct items, while those fit in the slots.
enum class BlockCount { OnTracks, DistinctItems };

enum class BlockCountEnd {
    Counted,         // misses holds the count
    TooManyDistinct, // the distinct items came to more than the slots
    NoThreads,       // the system gave fewer threads than asked: nothing was counted
};

// How a count in blocks is shared out.
struct BlockSharing {
    unsigned helpers = 1;       // threads besides the counting one, at least 1
    std::size_t blockBytes = 0; // bytes of the file in a block, at most RequestBlockBuffer::bytes
    bool shareLinks = false;    // each helper links a share of the items, for wide items
};

// Counts the items of the file that `in` has open (N and K read, K at
// least 1), from byte `itemsStart` on, as countRequests counts them, in
// blocks of the file's first `fileBytes`. Throws std::bad_alloc where the
// memory cannot be had, once every thread is stopped.
BlockCountEnd countInBlocks(const RequestFile& in, std::uint64_t itemsStart, std::uint64_t fileBytes,
                            const BlockSharing& sharing, BlockCount what);

} // namespace planner
