// A straight transcription of the planner's original algorithms, with full
// tables: the quicksort by item then position, the next-use links, and the
// linear-scan farthest-next-use count. The tests hold the fast planner to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

struct PlannerTables {
    std::int32_t requestCount = 0;
    std::int32_t capacity = 0;
    std::vector<std::int32_t> requests; // all requestCount of them
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> nextUse;
    std::vector<std::int32_t> slots;
    std::int32_t misses = 0;
};

// The request file's reading rules, written out byte by byte over the
// file's bytes: N, K and the items, as many as the file holds before the
// first failure (the rest are 0 in `requests`).
inline PlannerTables readRequestFile(const std::string& bytes)
{
    PlannerTables t;
    std::size_t at = std::min(bytes.find('\x1a'), bytes.size());
    const std::string text = bytes.substr(0, at);
    at = 0;
    bool failed = false;
    const auto readOne = [&](std::int32_t& into) {
        if (failed)
            return false;
        while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
            ++at;
        if (at == text.size()) {
            failed = true;
            return false;
        }
        const bool negative = text[at] == '-';
        if (negative || text[at] == '+')
            ++at;
        std::int64_t value = 0;
        bool digit = false;
        bool tooLarge = false;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            digit = true;
            value = value * 10 + (text[at] - '0');
            tooLarge = tooLarge || value > (std::int64_t{1} << 31);
            value = std::min<std::int64_t>(value, std::int64_t{1} << 32);
        }
        if (!digit || tooLarge || value > (negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1)) {
            failed = true;
            return false;
        }
        into = static_cast<std::int32_t>(negative ? -value : value);
        return true;
    };
    readOne(t.requestCount);
    readOne(t.capacity);
    for (std::int32_t p = 0; p < t.requestCount; ++p) {
        std::int32_t item = 0;
        if (!readOne(item))
            break;
        t.requests.push_back(item);
    }
    return t;
}

inline bool keyLess(const PlannerTables& t, std::int32_t p, std::int32_t q)
{
    return t.requests[p] < t.requests[q] || (t.requests[p] == t.requests[q] && p < q);
}

inline void sortByValueThenPosition(PlannerTables& t, std::int32_t lo, std::int32_t hi)
{
    std::int32_t i = lo;
    std::int32_t j = hi;
    const std::int32_t pivot = t.order[(lo + hi) / 2];
    do {
        while (i <= hi && keyLess(t, t.order[i], pivot))
            ++i;
        while (j >= lo && keyLess(t, pivot, t.order[j]))
            --j;
        if (i <= j) {
            std::swap(t.order[i], t.order[j]);
            ++i;
            --j;
        }
    } while (i < j);
    if (i < hi)
        sortByValueThenPosition(t, i, hi);
    if (lo < j)
        sortByValueThenPosition(t, lo, j);
}

inline void buildNextUse(PlannerTables& t)
{
    const std::int32_t n = t.requestCount;
    t.order.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0);
    t.nextUse.assign(t.order.size(), 0);
    for (std::int32_t p = 0; p < n; ++p)
        t.order[p] = p;
    if (n > 0)
        sortByValueThenPosition(t, 0, n - 1);
    for (std::int32_t i = 0; i < n; ++i) {
        if (i + 1 < n && t.requests[t.order[i]] == t.requests[t.order[i + 1]])
            t.nextUse[t.order[i]] = t.order[i + 1];
        else
            t.nextUse[t.order[i]] = n;
    }
}

inline void countMisses(PlannerTables& t)
{
    // Only as many slots as there are requests can ever fill.
    t.slots.assign(static_cast<std::size_t>(std::max(1, std::min(t.capacity, t.requestCount))), 0);
    t.misses = 0;
    std::int32_t filled = 0;
    for (std::int32_t j = 0; j < t.requestCount; ++j) {
        bool hit = false;
        std::int32_t victim = 0;
        std::int32_t farthest = -1;
        for (std::int32_t k = 0; k < filled; ++k) {
            if (t.requests[t.slots[k]] == t.requests[j]) {
                t.slots[k] = j;
                hit = true;
                break;
            }
            if (farthest < t.nextUse[t.slots[k]]) {
                farthest = t.nextUse[t.slots[k]];
                victim = k;
            }
        }
        if (!hit) {
            if (filled < t.capacity) {
                t.slots[filled] = j;
                ++filled;
            } else {
                t.slots[victim] = j;
            }
            ++t.misses;
        }
    }
}

} // namespace reference
