// The probe of one bucket of the hash table of previous requests
// (previous_requests.h).
//
// Algorithm: the entries of a bucket fill in order, so the free ones (a
// zero position) come last and hold item 0. The answer is the first entry
// that holds the item, or else the first free one, or bucketSize when there
// is neither: firstHoldingOrFreePlain says so, and it is the form where
// there is no SSE2. The SSE2 form compares the eight items and
// the eight positions at once (PCMPEQD, MOVMSKPS) and computes the same:
// with a loop over the entries, how far it goes would be a branch no
// processor foresees. tests/planner_fastpaths_test.cpp holds it to the
// plain one on random buckets.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "fastpaths.h"

namespace planner {

// Items and the positions of their latest requests seen, plus one, for
// eight items that share a cache line: a zero position is a free entry, so
// a new table needs no setting up.
constexpr unsigned bucketBits = 3;
constexpr unsigned bucketSize = 1U << bucketBits;
struct PositionBucket {
    std::int32_t items[bucketSize];
    std::uint32_t positionsPlusOne[bucketSize];
};

// The definition, in two steps: the first entry in use that holds the
// item; else the first free one; else bucketSize.
inline unsigned firstHoldingOrFreePlain(const PositionBucket& bucket, std::int32_t item)
{
    for (unsigned entry = 0; entry < bucketSize; ++entry)
        if (bucket.positionsPlusOne[entry] != 0 && bucket.items[entry] == item)
            return entry;
    for (unsigned entry = 0; entry < bucketSize; ++entry)
        if (bucket.positionsPlusOne[entry] == 0)
            return entry;
    return bucketSize;
}

// The first free entry of a bucket, or bucketSize: entries fill in order.
inline unsigned firstFree(const PositionBucket& bucket)
{
    unsigned entry = 0;
    while (entry < bucketSize && bucket.positionsPlusOne[entry] != 0)
        ++entry;
    return entry;
}

#if BATCHCOUNTERS_SSE2
inline unsigned entryMaskOf(__m128i low, __m128i high)
{
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(low))) |
           static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(high))) << 4;
}

inline unsigned firstHoldingOrFreeSse2(const PositionBucket& bucket, std::int32_t item)
{
    const auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
    const __m128i key = _mm_set1_epi32(item);
    const unsigned holding =
        entryMaskOf(_mm_cmpeq_epi32(load(bucket.items), key), _mm_cmpeq_epi32(load(bucket.items + 4), key));
    if (holding != 0)
        return static_cast<unsigned>(std::countr_zero(holding));
    const __m128i zero = _mm_setzero_si128();
    const unsigned free = entryMaskOf(_mm_cmpeq_epi32(load(bucket.positionsPlusOne), zero),
                                      _mm_cmpeq_epi32(load(bucket.positionsPlusOne + 4), zero));
    return free != 0 ? static_cast<unsigned>(std::countr_zero(free)) : bucketSize;
}

#endif

inline unsigned firstHoldingOrFree(const PositionBucket& bucket, std::int32_t item)
{
    return BATCHCOUNTERS_BUILD_FORM(firstHoldingOrFreePlain, firstHoldingOrFreeSse2)(bucket, item);
}

// The forms beside the plain definition, for the tests.
using ProbeForm = unsigned (*)(const PositionBucket&, std::int32_t);
inline std::vector<fastpaths::NamedForm<ProbeForm>> firstHoldingOrFreeForms()
{
    return {BATCHCOUNTERS_WITH_SSE2({"Sse2", firstHoldingOrFreeSse2})};
}

} // namespace planner
