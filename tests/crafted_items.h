// Items chosen against a known sketch hash: each lands in a high rank of its
// register, as a hostile request file would choose them if the hash were
// fixed. Found by brute force over the values that the sampling hash keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "planner.h"

namespace testing_support {

// Up to `perRegister` items for each of the sketch's 4096 registers, each
// of rank `leastRank` or more under `hashes` (which must sample every item
// below 2^29: a sampling multiplier of 1 does).
inline std::vector<std::int32_t> itemsInHighRanks(planner::SketchHashes hashes, unsigned leastRank,
                                                  unsigned perRegister)
{
    constexpr unsigned registerBits = 12;
    constexpr unsigned otherBits = 64 - registerBits;
    const unsigned zeroBits = leastRank - 1;
    std::vector<unsigned> found(std::size_t{1} << registerBits);
    std::vector<std::int32_t> items;
    const std::size_t wanted = found.size() * perRegister;
    for (std::uint32_t value = 0; value < (std::uint32_t{1} << 29) && items.size() < wanted; ++value) {
        const std::uint64_t hash = std::uint64_t{value} * hashes.registers;
        if ((hash >> (otherBits - zeroBits) & ((std::uint64_t{1} << zeroBits) - 1)) != 0)
            continue;
        unsigned& inRegister = found[hash >> otherBits];
        if (inRegister < perRegister) {
            ++inRegister;
            items.push_back(static_cast<std::int32_t>(value));
        }
    }
    return items;
}

} // namespace testing_support
