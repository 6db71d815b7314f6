// Writes an input for dadora to standard output: the count N on the first
// line, then a well-formed run of 2N characters (every "<" follows an
// unmatched ">") and CR LF.
//   generate_pairs N [SEED]
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "checked_io.h"

int main(int argc, char** argv)
{
    const char usage[] = "usage: generate_pairs N [SEED]\n";
    if (argc < 2) {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    const long long pairs = checked_io::numberArgument(argv[1], 0, usage);
    std::mt19937_64 random(argc > 2 ? static_cast<unsigned long long>(checked_io::numberArgument(argv[2], 0, usage))
                                    : 1);
    checked_io::writeOut(std::to_string(pairs) + "\r\n");
    std::string chunk;
    long long placed = 0;
    long long open = 0;
    std::uint64_t bits = 0;
    int bitsLeft = 0;
    while (placed < pairs || open > 0) {
        if (bitsLeft == 0) {
            bits = random();
            bitsLeft = 64;
        }
        const bool coin = (bits & 1) != 0;
        bits >>= 1;
        --bitsLeft;
        if (placed < pairs && (open == 0 || coin)) {
            chunk += '>';
            ++open;
            ++placed;
        } else {
            chunk += '<';
            --open;
        }
        if (chunk.size() >= 1 << 16) {
            checked_io::writeOut(chunk);
            chunk.clear();
        }
    }
    chunk += "\r\n";
    checked_io::writeOut(chunk);
    return checked_io::finishOutput();
}
