// What the benchmarks' tools share at their edges: numbers from the command
// line, taken whole or refused, and standard output whose every failed write
// ends the program, so that no benchmark times an input cut short (a full
// disk, say) or one made from a mistyped size.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace checked_io {

// A decimal number of at least `least` (strtoll, the whole text, in range);
// anything else shows `usage` and ends the program with status 2.
inline long long numberArgument(const char* text, long long least, const char* usage)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    const bool whole = end != text && *end == '\0' && errno != ERANGE;
    if (!whole || value < least) {
        if (whole)
            (void)std::fprintf(stderr, "%s is less than %lld\n", text, least);
        else
            (void)std::fprintf(stderr, "not a decimal number: '%s'\n", text);
        (void)std::fputs(usage, stderr);
        std::exit(2);
    }
    return value;
}

inline void writeOut(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        std::perror("cannot write to standard output");
        std::exit(1);
    }
}

// The exit status: 0 once the last buffered bytes are out, 1 where they
// cannot be written.
inline int finishOutput()
{
    if (std::fflush(stdout) != 0) {
        std::perror("cannot write to standard output");
        return 1;
    }
    return 0;
}

} // namespace checked_io
