// Cuts the reads of the one table of host calls (what rudeziv reads its
// request file with) to sizes taken in turn from a cycle, for the lifetime
// of the object.
#pragma once

#include <cstdint>
#include <vector>

#include "fault_host.h"

namespace testing_support {

class CutSystemReads {
public:
    explicit CutSystemReads(const std::vector<std::int32_t>& sizes) { host_.varyReads(sizes); }

private:
    FaultHost host_;
};

} // namespace testing_support
