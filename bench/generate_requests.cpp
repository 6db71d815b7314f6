// Writes a request file for rudeziv to standard output:
//   generate_requests N K DISTINCT uniform|zipf|small|cycle [SEED]
// The items are DISTINCT random 32-bit values, drawn uniformly or with
// Zipf-like weights (the r-th most common item weighs 1/r); or, for small,
// the items 0 to DISTINCT-1 drawn uniformly, 16 to a line; or, for cycle,
// the items 0 to DISTINCT-1 in turn, DISTINCT to a line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "checked_io.h"

namespace {

const char usage[] = "usage: generate_requests N K DISTINCT uniform|zipf|small|cycle [SEED]\n";

std::string firstLine(long long count, long long slots)
{
    return std::to_string(count) + ' ' + std::to_string(slots) + '\n';
}

// The items 0 .. distinct-1 in turn: whole cycles are one block written
// again and again, so that even 2^31 items take only the time to write them.
void writeCycle(long long count, long long slots, long long distinct)
{
    checked_io::writeOut(firstLine(count, slots));
    std::string cycle;
    for (long long item = 0; item < distinct; ++item)
        cycle.append(std::to_string(item)).push_back(item + 1 == distinct ? '\n' : ' ');
    std::string block;
    const long long cyclesPerBlock = std::max(1LL, (1LL << 20) / static_cast<long long>(cycle.size()));
    for (long long k = 0; k < cyclesPerBlock; ++k)
        block += cycle;
    long long written = 0;
    for (; written + cyclesPerBlock * distinct <= count; written += cyclesPerBlock * distinct)
        checked_io::writeOut(block);
    std::string rest;
    for (; written < count; ++written)
        rest.append(std::to_string(written % distinct)).push_back(written + 1 == count ? '\n' : ' ');
    checked_io::writeOut(rest);
}

// The items 0 .. distinct-1 drawn uniformly, written straight into a block
// of text: a file of 2^31 of them takes little more than the time to write.
void writeSmall(long long count, long long slots, unsigned long long distinct, unsigned long long seed)
{
    checked_io::writeOut(firstLine(count, slots));
    std::mt19937_64 random(seed);
    std::string block;
    char digits[24];
    for (long long i = 0; i < count; ++i) {
        unsigned long long item = random() % distinct;
        char* at = digits + sizeof digits;
        do {
            *--at = static_cast<char>('0' + item % 10);
            item /= 10;
        } while (item != 0);
        block.append(at, digits + sizeof digits);
        block.push_back((i % 16 == 15 || i + 1 == count) ? '\n' : ' ');
        if (block.size() > 1 << 20) {
            checked_io::writeOut(block);
            block.clear();
        }
    }
    checked_io::writeOut(block);
}

// DISTINCT random 32-bit values, drawn uniformly or with Zipf-like
// weights. A uniform draw takes the item a lookup of its weight in the
// cumulative weights would find (the first whose sum reaches it), computed
// at once, so that millions of distinct items take no longer than a few.
void writeDrawn(long long count, long long slots, long long distinct, bool zipf, unsigned long long seed)
{
    std::mt19937_64 random(seed);
    std::vector<std::int32_t> items(static_cast<std::size_t>(distinct));
    for (std::int32_t& item : items)
        item = static_cast<std::int32_t>(static_cast<std::uint32_t>(random()));
    std::vector<double> cumulative(items.size());
    double total = 0;
    for (std::size_t rank = 0; rank < cumulative.size(); ++rank)
        cumulative[rank] = total += zipf ? 1.0 / static_cast<double>(rank + 1) : 1.0;

    std::uniform_real_distribution<double> weight(0, total);
    checked_io::writeOut(firstLine(count, slots));
    std::string line;
    for (long long i = 0; i < count; ++i) {
        const double drawn = weight(random);
        const auto pick = zipf ? static_cast<std::size_t>(
                                     std::lower_bound(cumulative.begin(), cumulative.end(), drawn) - cumulative.begin())
                               : (drawn > 0 ? static_cast<std::size_t>(std::ceil(drawn)) - 1 : 0);
        line += std::to_string(items[std::min(pick, items.size() - 1)]);
        line += (i % 16 == 15) ? '\n' : ' ';
        if (line.size() > 1 << 16) {
            checked_io::writeOut(line);
            line.clear();
        }
    }
    line += '\n';
    checked_io::writeOut(line);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    const long long count = checked_io::numberArgument(argv[1], 0, usage);
    const long long slots = checked_io::numberArgument(argv[2], std::numeric_limits<long long>::min(), usage);
    const long long distinct = checked_io::numberArgument(argv[3], 1, usage);
    const auto seed = static_cast<unsigned long long>(argc > 5 ? checked_io::numberArgument(argv[5], 0, usage) : 1);
    const std::string distribution = argv[4];
    if (distribution == "cycle")
        writeCycle(count, slots, distinct);
    else if (distribution == "small")
        writeSmall(count, slots, static_cast<unsigned long long>(distinct), seed);
    else if (distribution == "uniform" || distribution == "zipf")
        writeDrawn(count, slots, distinct, distribution == "zipf", seed);
    else {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    return checked_io::finishOutput();
}
