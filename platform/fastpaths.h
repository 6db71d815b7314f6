// How the programs' fast paths are bound: the one place that says which
// forms a build has and how each pair of forms is chosen.
//
// Every routine with a fast form has a plain definition, named ...Plain,
// which says what it computes one step at a time; its other forms compute
// exactly the same and are named by how they do it:
//
//   ...Swar    eight bytes at a time in a 64-bit word (platform/swar.h):
//              portable C++, the form where the processor has no SSE2
//   ...Sse2    SSE2, which every x86-64 processor has: chosen where the
//              build has it (BATCHCOUNTERS_SSE2)
//   ...Avx2    AVX2, and
//   ...Avx512  AVX-512 byte instructions: chosen while the program starts,
//              where the processor has them (processorHas)
//
// A pair that has no ...Swar form uses its plain definition where there is
// no SSE2. The build has no SSE2 on 32-bit Windows, and where it asks for
// the portable paths (BATCHCOUNTERS_PORTABLE, the suite's portable preset),
// so that the suite runs every other form there.
//
// A pair is chosen in one line where it is declared, with
// BATCHCOUNTERS_BUILD_FORM (the build's form) or
// BATCHCOUNTERS_PROCESSOR_FORM (the processor's, from processorHas, asked
// once per feature); never with an #if inside a function. Its forms for
// the tests are listed beside it, in a table of NamedForm that
// BATCHCOUNTERS_WITH_SSE2, BATCHCOUNTERS_WITH_AVX2 and
// BATCHCOUNTERS_WITH_AVX512 fill with the forms the build has: the tests
// hold each of them to the plain definition, with no #if of their own. A
// form chosen while the program starts is written once, in a file of its
// own (a .inc), which the build compiles with the processor's intrinsics
// and the tests once more against SIMDe's portable ones, in every build:
// so the tests hold the same code to its plain definition on any
// processor.
#pragma once

#if defined(__SSE2__) && !defined(BATCHCOUNTERS_PORTABLE)
#define BATCHCOUNTERS_SSE2 1
#include <emmintrin.h>
#else
#define BATCHCOUNTERS_SSE2 0
#endif

#if BATCHCOUNTERS_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define BATCHCOUNTERS_AVX512 1
#define BATCHCOUNTERS_AVX2 1
#else
#define BATCHCOUNTERS_AVX512 0
#define BATCHCOUNTERS_AVX2 0
#endif

// The build's form of a pair: its SSE2 form where the build has it, its
// portable form (...Swar, or ...Plain) elsewhere.
#if BATCHCOUNTERS_SSE2
#define BATCHCOUNTERS_BUILD_FORM(portable, sse2) sse2
#define BATCHCOUNTERS_WITH_SSE2(...) __VA_ARGS__
#else
#define BATCHCOUNTERS_BUILD_FORM(portable, sse2) portable
#define BATCHCOUNTERS_WITH_SSE2(...)
#endif

// The processor's form of a pair, for a choice made once while the program
// starts: its AVX2 or AVX-512 form where the build has one and the
// processor has `feature`, its other form elsewhere (where the fast form is
// not even built, so that its name need not exist there).
#if BATCHCOUNTERS_AVX512
#define BATCHCOUNTERS_WITH_AVX512(...) __VA_ARGS__
#define BATCHCOUNTERS_WITH_AVX2(...) __VA_ARGS__
#define BATCHCOUNTERS_PROCESSOR_FORM(feature, other, fast) (fastpaths::processorHas(feature) ? (fast) : (other))
#else
#define BATCHCOUNTERS_WITH_AVX512(...)
#define BATCHCOUNTERS_WITH_AVX2(...)
#define BATCHCOUNTERS_PROCESSOR_FORM(feature, other, fast) (other)
#endif

namespace fastpaths {

// True where the SSE2 forms are built and chosen.
constexpr bool sse2 = BATCHCOUNTERS_SSE2 != 0;

// The processor features that forms chosen while the program starts need.
enum class Feature {
    // AVX2 and POPCNT (which every processor with AVX2 has), and the
    // system saving their registers: on x86-64 processors since about 2013.
    Avx2,
    // AVX-512 foundation, byte and word, doubleword and quadword, byte
    // permutation (VBMI) and bit algorithm (BITALG), and the system saving
    // their registers: on x86-64 processors since about 2019.
    Avx512Bytes,
};

// A build made for measuring the AVX2 forms on a processor that has
// AVX-512 (BATCHCOUNTERS_CHOOSE_AS_WITHOUT_AVX512) is told it has none.
#if defined(BATCHCOUNTERS_CHOOSE_AS_WITHOUT_AVX512)
constexpr bool avx512Chosen = false;
#else
constexpr bool avx512Chosen = true;
#endif

#if BATCHCOUNTERS_AVX512
inline bool askProcessor(Feature feature)
{
    __builtin_cpu_init();
    switch (feature) {
    case Feature::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case Feature::Avx512Bytes:
        return avx512Chosen && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512bitalg") && __builtin_cpu_supports("popcnt");
    }
    return false;
}
#else
inline bool askProcessor(Feature) { return false; }
#endif

// Whether the processor has `feature`, where this build has forms for it:
// asked of the processor once, the first time.
inline bool processorHas(Feature feature)
{
    static const bool avx2 = askProcessor(Feature::Avx2);
    static const bool avx512Bytes = askProcessor(Feature::Avx512Bytes);
    switch (feature) {
    case Feature::Avx2: return avx2;
    case Feature::Avx512Bytes: return avx512Bytes;
    }
    return false;
}

// A form of a routine, for the tests' tables: its name, the form, and
// whether it can run here (false for a form whose processor features this
// processor lacks).
template <typename Form>
struct NamedForm {
    const char* name;
    Form form;
    bool runsHere = true;
};

} // namespace fastpaths
