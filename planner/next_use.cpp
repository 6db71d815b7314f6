// The next-use table: for every request, where the same item is requested
// next. One backward pass with a hash table from item to the nearest later
// position gives the same table as ordering the positions by item and
// linking neighbours, in linear expected time:
//
//   latest[item] = none (N) for every item
//   the requests the file claims but does not hold are item 0, from itemsRead
//   for p from the last item read down to 0:
//     next[p] = latest[item[p]]; latest[item[p]] = p
//     count item[p] as a distinct item when next[p] is none
//
// For one- and two-byte items `latest` is a plain table by item. For wider
// ones it is an open-addressing hash table of buckets of eight, with
// multiply-shift hashing (an odd multiplier drawn per run), each bucket
// probed at once (bucket_probe.h), and made its final size at once from a
// HyperLogLog estimate of the distinct items (with linear counting for few
// of them) over a sample of them. A distance too long for its entry's width
// goes to distantNextUses. The plain reference is the sort by item and
// position and the linking of neighbours in tests/planner_reference.h;
// tests/planner_test.cpp holds the table to it, tests/planner_sizing_test.cpp
// the table's sizes and the estimate, and tests/planner_fastpaths_test.cpp
// the SSE2 bucket probe to its portable twin.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "host_policy.h"
#include "large_table.h"
#include "latest_positions.h"
#include "planner.h"

namespace planner {
namespace {

// How many requests ahead the table entry is fetched into the cache: a large
// table is mostly out of cache, and the pass would otherwise wait on memory
// at every request. A request takes only a few nanoseconds, so it takes
// dozens of them to cover the time memory takes to answer.
constexpr std::size_t tablePrefetchDistance = 64;

// ln x for x of at least 1, to far better than the estimate needs: the
// power of two is taken from the bits, and the rest from the series of
// 2 atanh((y - 1) / (y + 1)) for y in [1, 2). (The maths library is left
// out of the program: loading it costs a small run more than this.)
double naturalLog(double x)
{
    constexpr unsigned fractionBits = 52;
    constexpr std::uint64_t exponentOfOne = 1023;
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto exponent =
        static_cast<double>(static_cast<std::int64_t>(bits >> fractionBits) - static_cast<std::int64_t>(exponentOfOne));
    const double y =
        std::bit_cast<double>((bits & ((std::uint64_t{1} << fractionBits) - 1)) | exponentOfOne << fractionBits);
    const double t = (y - 1) / (y + 1);
    double sum = 0;
    double power = t;
    for (int odd = 1; odd < 30; odd += 2) {
        sum += power / odd;
        power *= t * t;
    }
    return exponent * 0.69314718055994531 + 2 * sum;
}

// The bits of the bucket count that leaves room to spare for `items`: the
// table is made for them at two thirds full.
unsigned bucketBitsFor(double items)
{
    const double wanted = (items * sizedFullnessDenominator / sizedFullnessNumerator + 16) / bucketSize;
    unsigned bits = 1;
    while (bits < 8 * sizeof(std::size_t) - 1 && static_cast<double>(std::size_t{1} << bits) < wanted)
        ++bits;
    return bits;
}

} // namespace

// An odd 64-bit multiplier for multiply-shift hashing, from the system's
// entropy.
std::uint64_t drawMultiplier() { return platform::drawEntropy() | 1; }

SketchHashes drawSketchHashes() { return {static_cast<std::uint32_t>(drawMultiplier() >> 32) | 1, drawMultiplier()}; }

// About how many different items there are, from one pass with a small
// sketch (HyperLogLog over 4096 registers, within a few per cent, with
// linear counting for few items): the table of latest positions is then
// made that size at once, for growing it step by step would take more time
// and memory than the pass. Only the items that the sampling hash puts in
// one eighth of its range go into the sketch: those are an eighth of the
// different items, each with all its requests, so eight times their count
// is the estimate, and the pass spends a few instructions on the others.
// Both hashes are drawn per run, so that no file can choose items that
// all land in the top ranks and inflate the estimate.
double estimateDistinctItems(const std::int32_t* items, std::size_t count, SketchHashes hashes)
{
    constexpr unsigned registerBits = 12;
    constexpr std::size_t registerCount = std::size_t{1} << registerBits;
    constexpr unsigned sampleShift = 29;
    constexpr double sampleShare = 1.0 / static_cast<double>(std::uint64_t{1} << (32 - sampleShift));
    std::array<std::uint8_t, registerCount> registers{};
    // The rank is one more than the leading zeros of the hash's other 52
    // bits (53 at most). It is read from the exponent of those bits, with
    // one bit put behind them, as a double, which holds them exactly: the
    // conversion is much faster than a bit scan where lzcnt is not there.
    constexpr unsigned otherBits = 64 - registerBits;
    constexpr std::uint64_t rankOfOne = 1023 + otherBits + 1;
    // The sampled items of a stretch are gathered first, without a branch
    // that no processor could foresee.
    constexpr std::size_t stretch = 4096;
    std::array<std::int32_t, stretch> sampled{};
    for (std::size_t from = 0; from < count; from += stretch) {
        const std::size_t to = std::min(from + stretch, count);
        std::size_t kept = 0;
        for (std::size_t position = from; position < to; ++position) {
            const std::int32_t item = items[position];
            sampled[kept] = item;
            kept += (static_cast<std::uint32_t>(item) * hashes.sampling) >> sampleShift == 0 ? 1 : 0;
        }
        for (std::size_t index = 0; index < kept; ++index) {
            const std::uint64_t hash =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(sampled[index])) * hashes.registers;
            const std::uint64_t others = (hash & ((std::uint64_t{1} << otherBits) - 1)) << 1 | 1;
            const auto rank = static_cast<std::uint8_t>(
                rankOfOne -
                (std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(others))) >> 52));
            std::uint8_t& slot = registers[hash >> otherBits];
            slot = std::max(slot, rank);
        }
    }
    double sum = 0;
    std::size_t empty = 0;
    for (const std::uint8_t rank : registers) {
        sum += std::bit_cast<double>(std::uint64_t{1023u - rank} << 52); // 2 to the -rank
        empty += rank == 0 ? 1 : 0;
    }
    // HyperLogLog's bias constant for many registers, alpha_m = 0.7213 /
    // (1 + 1.079 / m), times m^2 over the registers' harmonic sum.
    const auto m = static_cast<double>(registerCount);
    const double estimate = 0.7213 / (1 + 1.079 / m) * m * m / sum;
    // Few items: linear counting, m ln(m / empty registers), is the better
    // guess.
    return (estimate <= 2.5 * m && empty > 0 ? m * naturalLog(m / static_cast<double>(empty)) : estimate) / sampleShare;
}

unsigned firstTableBits(const std::int32_t* items, std::size_t count, SketchHashes hashes)
{
    // The items read, and item 0 of a tail the file claims but does not
    // hold, are all the items there can be: the table never starts larger
    // than they fill, whatever the estimate says (the bound comes first, so
    // that it also wins over an estimate that is not a number). An estimate
    // a little low only means one more step of growth.
    const double mostItems = static_cast<double>(count) + 1;
    return bucketBitsFor(std::min(mostItems, estimateDistinctItems(items, count, hashes)));
}

namespace {

// For items of one or two bytes the latest positions are a plain table
// indexed by the item, which starts out holding "none" everywhere.
template <typename Entry>
struct LatestPositionByItem {
    static constexpr std::size_t itemValues = std::size_t{1} << (8 * sizeof(Entry));
    std::vector<std::int32_t> positions = std::vector<std::int32_t>(itemValues, requestCount);

    void prefetch(Entry) const {}

    std::int32_t exchange(std::int32_t item, std::size_t position, std::int32_t /*none*/)
    {
        return std::exchange(positions[static_cast<std::size_t>(item) & (itemValues - 1)],
                             static_cast<std::int32_t>(position));
    }
};

template <typename Entry>
auto latestPositionsFor(const LargeTable<Entry>& items)
{
    if constexpr (sizeof(Entry) < sizeof(std::int32_t)) {
        return LatestPositionByItem<Entry>();
    } else {
        LatestPositionTable latest;
        latest.multiplier = drawMultiplier();
        latest.resize(firstTableBits(items.data(), items.size(), drawSketchHashes()));
        return latest;
    }
}

// Going backwards, each item is replaced by the distance to its next use;
// the items still ahead of the pass are untouched, and the table of latest
// positions holds the ones it has to match.
template <typename Entry>
void linkNextUses(LargeTable<Entry>& entries)
{
    // Distances are never negative, so the entries hold them unsigned: one
    // byte holds up to 255, which for a hundred items spread evenly leaves
    // a twelfth of the next uses to distantNextUses rather than a quarter.
    constexpr std::int64_t longestDistance = std::numeric_limits<std::make_unsigned_t<Entry>>::max();
    const std::size_t itemsRead = entries.size();
    auto latest = latestPositionsFor(entries);
    // The requests that the file did not hold are all for item 0, starting
    // at position itemsRead: that is the next use of item 0's last read one.
    // The last request of each item has no next use, so counting those
    // counts the items.
    std::int64_t lastRequests = 0;
    if (itemsRead < static_cast<std::size_t>(std::max(requestCount, 0))) {
        latest.exchange(0, itemsRead, requestCount);
        ++lastRequests; // item 0's last request lies among those not held
    }
    for (std::size_t position = itemsRead; position-- > 0;) {
        if (position >= tablePrefetchDistance)
            latest.prefetch(entries[position - tablePrefetchDistance]);
        const std::int32_t next = latest.exchange(entries[position], position, requestCount);
        lastRequests += next == requestCount ? 1 : 0;
        const std::int64_t distance = std::int64_t{next} - static_cast<std::int64_t>(position);
        assert(distance > 0); // a next use, even "none", lies ahead
        if (distance <= longestDistance) {
            entries[position] = static_cast<Entry>(static_cast<std::make_unsigned_t<Entry>>(distance));
        } else {
            entries[position] = 0;
            distantNextUses.push_back(next);
        }
    }
    distinctItems = lastRequests;
}

} // namespace

void buildNextUse()
{
    // Entries of four bytes hold every distance: none is ever distant. The
    // distant ones are not made room for ahead: how many there are is not
    // known until the pass ends, and room for one at every item read would
    // take four bytes of address space an item, which the tables made after
    // it may need.
    distantNextUses = LargeTable<std::int32_t>();
    requests.visit([](auto& entries) { linkNextUses(entries); });
    nextUse = std::move(requests);
    requests.clear();
}

} // namespace planner
