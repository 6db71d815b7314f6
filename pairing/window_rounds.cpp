// The factor window's AVX-512 form, window_rounds_avx512.inc, compiled in
// the processor's own instructions, where the build has AVX-512 forms.
//
// Only its functions are (by their target attribute), never this whole
// file: inline functions of shared headers that a file built for AVX-512
// emitted could be the copies the linker keeps for every caller, and stop
// the program on a processor without it.
#include "window_rounds.h"

#if BATCHCOUNTERS_AVX512
#include <immintrin.h>
#define AVX512_ROUNDS_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi,avx512bitalg,popcnt")))
#define AVX512_ROUNDS_NAME windowRoundsAvx512
#include "window_rounds_avx512.inc"
#endif
