// Writes an input for zaroru to standard output: the count N, then N random
// entries of 0 to 30 printable bytes, every line ended by CR LF.
//   generate_entries N [SEED]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: generate_entries N [SEED]\n", stderr);
        return 2;
    }
    const long count = std::atol(argv[1]);
    std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1);
    std::string text = std::to_string(count) + "\r\n";
    for (long i = 0; i < count; ++i) {
        for (unsigned length = random() % 31; length > 0; --length)
            text += static_cast<char>(' ' + random() % 95);
        text += "\r\n";
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
