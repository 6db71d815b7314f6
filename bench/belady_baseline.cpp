// The plain Belady baseline for rudeziv, as one would write it without
// tuning: reads "rudeziv.in" in 1 MiB blocks a byte at a time, finds every
// request's next use in a backward pass over a hash map from item to its
// nearest later position, and plays the requests with the cache as a hash
// map from item to next use beside a max-heap of next uses (entries left
// behind by hits are skipped when they come to the top: lazy deletion).
// Writes the count to "rudeziv.out" like rudeziv. Well-formed files only.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

unsigned char block[1 << 20];

// N, K and the items, as many as the file holds (the rest are item 0).
std::vector<std::int64_t> readNumbers()
{
    std::vector<std::int64_t> numbers;
    const int input = open("rudeziv.in", O_RDONLY);
    if (input < 0)
        return numbers;
    std::int64_t value = 0;
    bool negative = false;
    bool inNumber = false;
    for (ssize_t got = 0; (got = read(input, block, sizeof block)) > 0;) {
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned char byte = block[i];
            if (byte >= '0' && byte <= '9') {
                value = value * 10 + (byte - '0');
                inNumber = true;
            } else if (byte == '-') {
                negative = true;
            } else if (inNumber) {
                numbers.push_back(negative ? -value : value);
                value = 0;
                negative = false;
                inNumber = false;
            }
        }
    }
    if (inNumber)
        numbers.push_back(negative ? -value : value);
    close(input);
    return numbers;
}

} // namespace

int main()
{
    const std::vector<std::int64_t> numbers = readNumbers();
    const std::int64_t count = !numbers.empty() ? numbers[0] : 0;
    const std::int64_t slots = numbers.size() > 1 ? numbers[1] : 0;
    std::vector<std::int32_t> items(static_cast<std::size_t>(count > 0 ? count : 0), 0);
    for (std::size_t p = 0; p < items.size() && p + 2 < numbers.size(); ++p)
        items[p] = static_cast<std::int32_t>(numbers[p + 2]);

    std::vector<std::int64_t> nextUse(items.size());
    std::unordered_map<std::int32_t, std::int64_t> latest;
    for (std::size_t p = items.size(); p-- > 0;) {
        const auto found = latest.find(items[p]);
        nextUse[p] = found == latest.end() ? count : found->second;
        latest[items[p]] = static_cast<std::int64_t>(p);
    }

    std::int64_t misses = 0;
    std::unordered_map<std::int32_t, std::int64_t> cached; // item -> its next use
    std::priority_queue<std::pair<std::int64_t, std::int32_t>> farthest;
    for (std::size_t p = 0; p < items.size(); ++p) {
        const std::int32_t item = items[p];
        const auto found = cached.find(item);
        if (found != cached.end()) {
            found->second = nextUse[p];
            farthest.emplace(nextUse[p], item);
            continue;
        }
        ++misses;
        if (slots <= 0)
            continue;
        if (static_cast<std::int64_t>(cached.size()) >= slots) {
            for (;;) {
                const auto top = cached.find(farthest.top().second);
                if (top != cached.end() && top->second == farthest.top().first)
                    break;
                farthest.pop();
            }
            cached.erase(farthest.top().second);
            farthest.pop();
        }
        cached.emplace(item, nextUse[p]);
        farthest.emplace(nextUse[p], item);
    }

    FILE* output = std::fopen("rudeziv.out", "wb");
    if (output == nullptr)
        return 1;
    const bool written = std::fprintf(output, "%lld\r\n", static_cast<long long>(misses)) > 0;
    return std::fclose(output) == 0 && written ? 0 : 1;
}
