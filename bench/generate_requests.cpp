// Writes a request file for rudeziv to standard output:
//   generate_requests N K DISTINCT uniform|zipf [SEED]
// The items are DISTINCT random 32-bit values, drawn uniformly or with
// Zipf-like weights (the r-th most common item weighs 1/r).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: generate_requests N K DISTINCT uniform|zipf [SEED]\n", stderr);
        return 2;
    }
    const long long count = std::atoll(argv[1]);
    const long long slots = std::atoll(argv[2]);
    const auto distinct = static_cast<std::size_t>(std::atoll(argv[3]));
    const bool zipf = std::string(argv[4]) == "zipf";
    std::mt19937_64 random(argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 1);

    std::vector<std::int32_t> items(distinct);
    for (std::int32_t& item : items)
        item = static_cast<std::int32_t>(static_cast<std::uint32_t>(random()));
    std::vector<double> cumulative(distinct);
    double total = 0;
    for (std::size_t rank = 0; rank < distinct; ++rank)
        cumulative[rank] = total += zipf ? 1.0 / static_cast<double>(rank + 1) : 1.0;

    std::uniform_real_distribution<double> weight(0, total);
    std::printf("%lld %lld\n", count, slots);
    std::string line;
    for (long long i = 0; i < count; ++i) {
        const auto pick = static_cast<std::size_t>(
            std::lower_bound(cumulative.begin(), cumulative.end(), weight(random)) - cumulative.begin());
        line += std::to_string(items[std::min(pick, distinct - 1)]);
        line += (i % 16 == 15) ? '\n' : ' ';
        if (line.size() > 1 << 16) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            line.clear();
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}
