// Writes an input for zaroru to standard output: the count N, then N random
// entries of 0 to 30 printable bytes, every line ended by CR LF.
//   generate_entries N [SEED]
#include <cstdio>
#include <random>
#include <string>

#include "checked_io.h"

int main(int argc, char** argv)
{
    const char usage[] = "usage: generate_entries N [SEED]\n";
    if (argc < 2) {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    const long long count = checked_io::numberArgument(argv[1], 0, usage);
    std::mt19937 random(argc > 2 ? static_cast<unsigned>(checked_io::numberArgument(argv[2], 0, usage)) : 1);
    std::string text = std::to_string(count) + "\r\n";
    for (long long i = 0; i < count; ++i) {
        for (unsigned length = random() % 31; length > 0; --length)
            text += static_cast<char>(' ' + random() % 95);
        text += "\r\n";
    }
    checked_io::writeOut(text);
    return checked_io::finishOutput();
}
