// The floor for dadora: a plain loop that reads "dadora.in" in 64 KiB blocks
// and counts its ">" characters, and does nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {

unsigned char block[1 << 16];

} // namespace

int main()
{
    const int input = open("dadora.in", O_RDONLY);
    if (input < 0)
        return 1;
    std::uint64_t openings = 0;
    for (ssize_t got = 0; (got = read(input, block, sizeof block)) > 0;)
        for (ssize_t i = 0; i < got; ++i)
            openings += block[i] == '>' ? 1 : 0;
    close(input);
    // Stored where the compiler must keep it, so that the loop stays.
    volatile std::uint64_t kept = openings;
    (void)kept;
    return 0;
}
