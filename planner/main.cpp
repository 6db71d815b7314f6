// rudeziv: the fewest cache misses for the requests of "rudeziv.in",
// written to "rudeziv.out". Nothing about the input is ever reported; losing
// the result is, on standard error and in the exit status.
#include <cstdio>
#include <new>

#include "planner.h"
#include "systemfiles.h"

namespace {

constexpr int resultLostStatus = 1;

} // namespace

int main()
{
    systemfiles::keepFailuresAsErrors();
    try {
        planner::readRequests();
        planner::countFewestMisses();
    } catch (const std::bad_alloc&) {
        (void)std::fputs("rudeziv: not enough memory for the requests of rudeziv.in\n", stderr);
        return resultLostStatus;
    }
    planner::writeMisses();
    if (planner::resultWriteError != 0) {
        (void)std::fprintf(stderr, "rudeziv: cannot write rudeziv.out: %s\n",
                           systemfiles::describe(planner::resultWriteError));
        return resultLostStatus;
    }
    return 0;
}
