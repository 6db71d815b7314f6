// How the count of a request file is shared out among processors
// (plan.cpp): as the processors the process may run on allow, or as a
// test asks.
#pragma once

#include <cstddef>

#include "read_requests.h"

namespace planner {

struct CountSharing {
    // Readers as the processors and the file allow. Otherwise `readers`
    // threads read and link the blocks besides the counting one, or, with
    // 0, the file is read in order, on a reading thread of its own where
    // it is long.
    bool automatic = true;
    unsigned readers = 0;
    // Bytes of the file in a block, at most RequestBlockBuffer::bytes.
    std::size_t blockBytes = RequestBlockBuffer::bytes;
};
extern CountSharing sharing;

} // namespace planner
