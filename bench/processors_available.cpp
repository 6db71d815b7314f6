// Prints how many processors a program started as this one is may run on,
// by the rule rudeziv shares its count out by (its affinity mask, limited
// by a cgroup's quota of processor time), so that a benchmark's figures
// say what its runs could use: run under `taskset -c LIST`, the share of
// LIST that the runs pinned there get.
#include <cstdio>

#include "host_policy.h"

int main() { return std::printf("%u\n", platform::processorsAvailable()) > 0 ? 0 : 1; }
