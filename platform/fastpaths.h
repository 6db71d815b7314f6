// Which fast paths this build uses: the one place that says so. Every fast
// routine (SSE2 here) has a portable twin beside it with the same result;
// the twin is always built and tested, and it is what the programs use
// where the processor has no SSE2 (32-bit Windows) or where the build asks
// for the portable paths (BATCHCOUNTERS_PORTABLE, the suite's portable
// preset). A file with such a pair defines both routines and chooses one at
// namespace level with BATCHCOUNTERS_SSE2, never with an #if inside a
// function body.
#pragma once

#if defined(__SSE2__) && !defined(BATCHCOUNTERS_PORTABLE)
#define BATCHCOUNTERS_SSE2 1
#include <emmintrin.h>
#else
#define BATCHCOUNTERS_SSE2 0
#endif

namespace fastpaths {

// True where the SSE2 routines are built and chosen.
constexpr bool sse2 = BATCHCOUNTERS_SSE2 != 0;

} // namespace fastpaths
