// Which requests of a block may take a track, as the bits of one word: the
// forward count's plays (the tree of track ends in track_count.cpp, the few
// tracks' SSE2 play in few_tracks.cpp) skip the certain misses of a block by
// these masks instead of deciding on each request, whose hit or miss no
// processor foresees. fitMaskPlain gives the mask a request at a time, and
// the SSE2 form compares four requests at once.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fastpaths.h"

namespace planner {

// Requests a mask covers, one a bit.
constexpr std::size_t maskRequests = 64;

// Bit i says that fits[i] is at least `least` (above INT32_MIN), over the
// first `count` (at most maskRequests) of them; the bits above stay clear.
inline std::uint64_t fitMaskPlain(const std::int32_t* fits, std::size_t count, std::int32_t least)
{
    assert(count <= maskRequests && least > INT32_MIN);
    std::uint64_t mask = 0;
    for (std::size_t index = 0; index < count; ++index)
        mask |= std::uint64_t{fits[index] >= least} << index;
    return mask;
}

#if BATCHCOUNTERS_SSE2
inline std::uint64_t fitMaskSse2(const std::int32_t* fits, std::size_t count, std::int32_t least)
{
    assert(count <= maskRequests && least > INT32_MIN);
    if (count < maskRequests)
        return fitMaskPlain(fits, count, least);
    const __m128i below = _mm_set1_epi32(least - 1);
    std::uint64_t mask = 0;
    for (std::size_t index = 0; index < maskRequests; index += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fits + index));
        const auto bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(four, below))));
        mask |= std::uint64_t{bits} << index;
    }
    return mask;
}
#endif

inline std::uint64_t fitMask(const std::int32_t* fits, std::size_t count, std::int32_t least)
{
    return BATCHCOUNTERS_BUILD_FORM(fitMaskPlain, fitMaskSse2)(fits, count, least);
}

// The forms beside the plain definition, for the tests.
using FitMaskForm = std::uint64_t (*)(const std::int32_t*, std::size_t, std::int32_t);
inline std::vector<fastpaths::NamedForm<FitMaskForm>> fitMaskForms()
{
    return {BATCHCOUNTERS_WITH_SSE2({"Sse2", fitMaskSse2})};
}

} // namespace planner
