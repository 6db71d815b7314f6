// Writes an input for dadora to standard output: the count N on the first
// line, then a well-formed run of 2N characters (every "<" follows an
// unmatched ">") and CR LF, in one of three shapes:
//   walk         a random walk, the default: each step is a ">" or a "<" by
//                a coin, a ">" where none is unmatched and a "<" once all N
//                ">" are placed;
//   blocks SIZE  SIZE ">" then SIZE "<", again and again (the last block
//                shorter where SIZE does not divide N);
//   peak         one long rise and fall: N ">" then N "<".
//   generate_pairs N [walk [SEED] | blocks SIZE | peak]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "checked_io.h"

namespace {

const char usage[] = "usage: generate_pairs N [walk [SEED] | blocks SIZE | peak]\n";

void writeWalk(long long pairs, unsigned long long seed)
{
    std::mt19937_64 random(seed);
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
    checked_io::writeOut(chunk);
}

// `count` copies of one character, written a megabyte at a time, so that
// even the longest run takes only the time to write it.
void writeRepeated(char character, long long count)
{
    static const std::string openings(1 << 20, '>');
    static const std::string closings(1 << 20, '<');
    const std::string_view piece = character == '>' ? openings : closings;
    for (long long left = count; left > 0;) {
        const auto bytes = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(piece.size())));
        checked_io::writeOut(piece.substr(0, bytes));
        left -= static_cast<long long>(bytes);
    }
}

void writeBlocks(long long pairs, long long size)
{
    for (long long placed = 0; placed < pairs;) {
        const long long block = std::min(size, pairs - placed);
        writeRepeated('>', block);
        writeRepeated('<', block);
        placed += block;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    const long long pairs = checked_io::numberArgument(argv[1], 0, usage);
    const std::string shape = argc > 2 ? argv[2] : "walk";
    const bool known =
        (shape == "walk" && argc <= 4) || (shape == "blocks" && argc == 4) || (shape == "peak" && argc == 3);
    if (!known) {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    checked_io::writeOut(std::to_string(pairs) + "\r\n");
    if (shape == "walk")
        writeWalk(pairs, static_cast<unsigned long long>(argc > 3 ? checked_io::numberArgument(argv[3], 0, usage) : 1));
    else
        writeBlocks(pairs, shape == "peak" ? std::max(pairs, 1LL) : checked_io::numberArgument(argv[3], 1, usage));
    checked_io::writeOut("\r\n");
    return checked_io::finishOutput();
}
