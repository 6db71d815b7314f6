// rudeziv: the fewest cache misses for the requests of "rudeziv.in",
// written to "rudeziv.out". Nothing about the input is ever reported; losing
// the result is, on standard error and in the exit status.
#include <cstdio>
#include <new>
#include <stdexcept>

#include "host_policy.h"
#include "planner.h"

namespace {

constexpr int resultLostStatus = 1;

// Reads the requests and counts the misses; false when the tables they need
// cannot be had: the system refuses the memory, or (on a 32-bit build) a
// table would be longer than a size can count.
bool countWithinMemory()
{
    try {
        planner::countRequests();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// One line on standard error: "rudeziv: ", the reason, and the host's own
// line end. A reason too long for the line is cut, but the line still ends.
int reportResultLost(const char* reason, const char* detail)
{
    char text[500];
    if (std::snprintf(text, sizeof text, "rudeziv: %s%s", reason, detail) < 0)
        return resultLostStatus;
    char line[sizeof text + 8];
    const int length = std::snprintf(line, sizeof line, "%s%s", text, platform::messageLineEnd);
    if (length > 0)
        platform::writeConsole(platform::StandardStream::Error, line, length);
    return resultLostStatus;
}

} // namespace

int main()
{
    platform::openMissingStandardStreams();
    platform::calls.keepFailuresAsErrors();
    if (!countWithinMemory())
        return reportResultLost("not enough memory for the requests of rudeziv.in", "");
    planner::writeMisses();
    if (planner::resultWriteError != 0)
        return reportResultLost("cannot write rudeziv.out: ", platform::calls.describe(planner::resultWriteError));
    return 0;
}
