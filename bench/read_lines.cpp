// The baseline for zaroru's speed: reads "zaroru.in" line by line in the
// same 128-byte blocks, finding each line end, and does nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

int main()
{
    const int input = open("zaroru.in", O_RDONLY);
    if (input < 0)
        return 1;
    char block[128];
    long lines = 0;
    for (ssize_t got; (got = read(input, block, sizeof block)) > 0;)
        for (const char* at = block; (at = static_cast<const char*>(std::memchr(at, '\r', block + got - at))); ++at)
            ++lines;
    close(input);
    return lines > 0 ? 0 : 1;
}
