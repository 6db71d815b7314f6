// Writing "rudeziv.out": the miss count in decimal and CR LF, nothing else.
#include <charconv>

#include "planner.h"
#include "host_policy.h"

namespace planner {
namespace {

constexpr const char* resultFileName = "rudeziv.out";

} // namespace

void writeMisses()
{
    char line[16];
    // The two bytes held back take the CR LF; the longest 32-bit value, -2147483648, needs 11 of
    // the 14 left, so the conversion fits.
    char* end = std::to_chars(line, line + sizeof line - 2, misses).ptr;
    *end++ = '\r';
    *end++ = '\n';
    const auto length = static_cast<std::int32_t>(end - line);

    platform::Handle out = 0;
    resultWriteError = platform::createOrTruncate(resultFileName, out);
    if (resultWriteError != 0)
        return;
    std::int32_t put = 0;
    resultWriteError = platform::writeAll(out, reinterpret_cast<const std::uint8_t*>(line), length, put);
    // writeAll also returns 0 when it stops at a write that took no bytes, so only the short count
    // tells.
    if (resultWriteError == 0 && put < length)
        resultWriteError = platform::diskFull;
    const platform::ErrorCode closing = platform::close(out);
    // The file is closed after a failed write too, but the earlier error is the one kept.
    if (resultWriteError == 0)
        resultWriteError = closing;
}

} // namespace planner
