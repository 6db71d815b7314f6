// The read-only floor: reads "dadora.in" in 64 KiB blocks and does nothing
// with the bytes. No program that looks at every byte of the file can be
// faster than the reading itself.
#include <fcntl.h>
#include <unistd.h>

namespace {

unsigned char block[1 << 16];

} // namespace

int main()
{
    const int input = open("dadora.in", O_RDONLY);
    if (input < 0)
        return 1;
    ssize_t got = 0;
    while ((got = read(input, block, sizeof block)) > 0) {
    }
    close(input);
    return got == 0 ? 0 : 1;
}
