// rudeziv: the fewest cache misses for the requests of "rudeziv.in",
// written to "rudeziv.out". Nothing about the input is ever reported; losing
// the result is, on standard error and in the exit status.
#include <algorithm>
#include <cstdio>
#include <new>

#include "host_calls.h"
#include "planner.h"

namespace {

constexpr int resultLostStatus = 1;

// One line on standard error: "rudeziv: ", the reason, and the host's own
// line end. A reason too long for the line is cut.
int reportResultLost(const char* reason, const char* detail)
{
    char line[512];
    const int length = std::snprintf(line, sizeof line, "rudeziv: %s%s%s", reason, detail, platform::messageLineEnd);
    if (length > 0)
        platform::calls.writeConsole(platform::ConsoleStream::Error, line,
                                     std::min(length, static_cast<int>(sizeof line) - 1));
    return resultLostStatus;
}

} // namespace

int main()
{
    platform::calls.openMissingStandardStreams();
    platform::calls.keepFailuresAsErrors();
    try {
        planner::readRequests();
        planner::countFewestMisses();
    } catch (const std::bad_alloc&) {
        return reportResultLost("not enough memory for the requests of rudeziv.in", "");
    }
    planner::writeMisses();
    if (planner::resultWriteError != 0)
        return reportResultLost("cannot write rudeziv.out: ", platform::calls.describe(planner::resultWriteError));
    return 0;
}
