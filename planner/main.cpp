// rudeziv: the fewest cache misses for the requests of "rudeziv.in",
// written to "rudeziv.out". Nothing about the input is ever reported; losing
// the result is, on standard error and in the exit status.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "planner.h"
#include "systemfiles.h"

namespace {

constexpr int resultLostStatus = 1;

// Reads the requests and counts the misses; false when the tables they need
// cannot be had: the system refuses the memory, or (on a 32-bit build) a
// table would be longer than a size can count.
bool countWithinMemory()
{
    try {
        planner::readRequests();
        planner::countFewestMisses();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

} // namespace

int main()
{
    systemfiles::keepFailuresAsErrors();
    if (!countWithinMemory()) {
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
