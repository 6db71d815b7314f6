// The factor window's AVX2 form, window_rounds_avx2.inc, compiled in the
// processor's own instructions, where the build has AVX2 forms.
//
// Only its functions are (by their target attribute), never this whole
// file: inline functions of shared headers that a file built for AVX2
// emitted could be the copies the linker keeps for every caller, and stop
// the program on a processor without it.
#include "window_rounds.h"

#if BATCHCOUNTERS_AVX2
#include <immintrin.h>
#define AVX2_ROUNDS_TARGET __attribute__((target("avx2,popcnt")))
#define AVX2_ROUNDS_NAME windowRoundsAvx2
#include "window_rounds_avx2.inc"
#endif
