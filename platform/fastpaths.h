// Which fast paths this build uses: the one place that says so. Every fast
// routine (SSE2 here) has a portable twin beside it with the same result;
// the twin is always built and tested, and it is what the programs use
// where the processor has no SSE2 (32-bit Windows) or where the build asks
// for the portable paths (BATCHCOUNTERS_PORTABLE, the suite's portable
// preset). A file with such a pair defines both routines and chooses one at
// namespace level with BATCHCOUNTERS_SSE2, never with an #if inside a
// function body.
//
// One routine goes further where the processor allows it: dadora's rounds
// in AVX-512 (byte permutations and byte counts, as on x86-64 processors
// since 2019). Those are built for x86-64 with GCC or Clang
// (BATCHCOUNTERS_AVX512) and chosen while the program runs, where
// avx512Bytes says the processor and the system have them; elsewhere the
// program goes on with its other routines. The tests also build the same
// routine against SIMDe's portable intrinsics, in every build, and hold it
// to its plain twin on any processor.
#pragma once

#if defined(__SSE2__) && !defined(BATCHCOUNTERS_PORTABLE)
#define BATCHCOUNTERS_SSE2 1
#include <emmintrin.h>
#else
#define BATCHCOUNTERS_SSE2 0
#endif

#if BATCHCOUNTERS_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define BATCHCOUNTERS_AVX512 1
#else
#define BATCHCOUNTERS_AVX512 0
#endif

namespace fastpaths {

// True where the SSE2 routines are built and chosen.
constexpr bool sse2 = BATCHCOUNTERS_SSE2 != 0;

// Whether the processor has, and the system saves, the AVX-512 foundation,
// byte and word, doubleword and quadword, byte permutation (VBMI) and bit
// algorithm (BITALG) instructions, where this build has routines for them.
#if BATCHCOUNTERS_AVX512
inline bool avx512Bytes()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("popcnt");
}
#else
inline bool avx512Bytes() { return false; }
#endif

} // namespace fastpaths
