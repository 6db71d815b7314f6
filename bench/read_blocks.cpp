// The copy floor: reads its input in blocks and does nothing with the
// bytes. No program that looks at every byte of the file can be faster
// than the reading itself. The build makes one for each input it stands
// beside, naming the file (INPUT_NAME) and the block size (BLOCK_BYTES):
// rudeziv.in and dadora.in, each in 1 MiB blocks, as rudeziv's plain parse
// reads its file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

#if !defined(INPUT_NAME) || !defined(BLOCK_BYTES)
#error "the build names the input (INPUT_NAME) and the block size (BLOCK_BYTES)"
#endif

namespace {

constexpr std::size_t blockBytes = BLOCK_BYTES;
unsigned char block[blockBytes];

} // namespace

int main()
{
    const int input = open(INPUT_NAME, O_RDONLY);
    if (input < 0)
        return 1;
    ssize_t got = 0;
    while ((got = read(input, block, sizeof block)) > 0) {
    }
    close(input);
    return got == 0 ? 0 : 1;
}
