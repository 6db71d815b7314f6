// The floor for a program's whole run: reads its input in 64 KiB blocks and
// writes one line ended by CR LF to its output, and does nothing else. It
// stands for whichever of the three programs' inputs is in the folder.
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

unsigned char block[1 << 16];

} // namespace

int main()
{
    for (const char* program : {"zaroru", "dadora", "rudeziv"}) {
        const int input = open((std::string(program) + ".in").c_str(), O_RDONLY);
        if (input < 0)
            continue;
        long total = 0;
        for (ssize_t got = 0; (got = read(input, block, sizeof block)) > 0;)
            total += got;
        close(input);
        const int output = open((std::string(program) + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (output < 0 || write(output, "0\r\n", 3) != 3 || close(output) != 0)
            return 1;
        return total > 0 ? 0 : 1;
    }
    return 1;
}
