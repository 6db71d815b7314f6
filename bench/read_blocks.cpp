// The baseline for dadora's speed: reads "dadora.in" in 128-byte blocks, as
// the guarded text files do, and does nothing else.
#include <fcntl.h>
#include <unistd.h>

int main()
{
    const int input = open("dadora.in", O_RDONLY);
    if (input < 0)
        return 1;
    char block[128];
    while (read(input, block, sizeof block) > 0) {
    }
    close(input);
    return 0;
}
