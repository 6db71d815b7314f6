// The floor for rudeziv: a plain loop that reads "rudeziv.in" in 1 MiB
// blocks and sums its numbers a byte at a time, and does nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {

unsigned char block[1 << 20];

} // namespace

int main()
{
    const int input = open("rudeziv.in", O_RDONLY);
    if (input < 0)
        return 1;
    std::uint64_t sum = 0;
    std::uint64_t value = 0;
    for (ssize_t got = 0; (got = read(input, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned digit = block[i] - static_cast<unsigned>('0');
            if (digit < 10) {
                value = value * 10 + digit;
            } else {
                sum += value;
                value = 0;
            }
        }
    }
    close(input);
    // Stored where the compiler must keep it, so that the loop stays.
    volatile std::uint64_t kept = sum + value;
    (void)kept;
    return 0;
}
