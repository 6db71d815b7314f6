// The AVX2 form of the window rounds, window_rounds_avx2.inc, compiled
// against SIMDe, which implements the same intrinsics in portable code (in
// SSE2 where the build has it, one element at a time elsewhere): the
// kernel's own text, run and held to the plain definition on every machine,
// whether or not its processor has AVX2, and in builds that have no AVX2
// form at all. Built for the tests and the fuzz targets only
// (pairing/CMakeLists.txt), never into the programs.
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx2.h>

#define AVX2_ROUNDS_TARGET
#define AVX2_ROUNDS_NAME windowRoundsAvx2Emulated
#include "window_rounds_avx2.inc"
