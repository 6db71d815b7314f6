// Writing "rudeziv.out": the miss count in decimal and CR LF, nothing else.
#include <cerrno>
#include <charconv>
#include <cstdio>

#include "planner.h"

namespace planner {
namespace {

constexpr const char* resultFileName = "rudeziv.out";

// The reason a call failed; some C libraries leave errno unset on a failed
// write or close.
int failureReason() { return errno != 0 ? errno : EIO; }

} // namespace

void writeMisses()
{
    char line[16];
    char* end = std::to_chars(line, line + sizeof line - 2, misses).ptr;
    *end++ = '\r';
    *end++ = '\n';
    const auto length = static_cast<std::size_t>(end - line);

    resultWriteError = 0;
    errno = 0;
    std::FILE* out = std::fopen(resultFileName, "wb");
    if (out == nullptr) {
        resultWriteError = errno;
        return;
    }
    if (std::fwrite(line, 1, length, out) != length || std::fflush(out) != 0)
        resultWriteError = failureReason();
    if (std::fclose(out) != 0 && resultWriteError == 0)
        resultWriteError = failureReason();
}

} // namespace planner
