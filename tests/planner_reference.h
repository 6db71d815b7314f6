// A straight transcription of the planner's original algorithms, with full
// tables: the quicksort by item then position, the next-use links, and the
// linear-scan farthest-next-use count. The tests hold the fast planner to it.
#pragma once

#include <algorithm>
#include <cstdint>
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
