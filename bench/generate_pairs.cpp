// Writes an input for dadora to standard output: the count N on the first
// line, then a well-formed run of 2N characters (every "<" follows an
// unmatched ">") and CR LF.
//   generate_pairs N [SEED]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: generate_pairs N [SEED]\n", stderr);
        return 2;
    }
    const long long pairs = std::atoll(argv[1]);
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    std::printf("%lld\r\n", pairs);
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
            std::fwrite(chunk.data(), 1, chunk.size(), stdout);
            chunk.clear();
        }
    }
    chunk += "\r\n";
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    return 0;
}
