// The AVX2 byte classes, classify_avx2.inc, compiled against SIMDe, which
// implements the same intrinsics in portable code, and the bulk reader made
// with them: the kernel's own text, run and held to the plain form on
// every machine, whether or not its processor has AVX2, and in builds that
// have no AVX2 form at all. Built for the tests and the fuzz targets only
// (planner/CMakeLists.txt), never into the programs. The program's own
// headers come first, so that their forms keep the processor's intrinsics.
#include "bulk_reader_emulated.h"

#include "bulk_reader.h"

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx2.h>

namespace planner::emulated {

#define BATCHCOUNTERS_KERNEL_TARGET
#include "classify_avx2.inc"
#undef BATCHCOUNTERS_KERNEL_TARGET

} // namespace planner::emulated

namespace planner {

ByteClasses classifyAvx2Emulated(const unsigned char* at) { return emulated::classifyAvx2(at); }

std::size_t readNumbersInBulkAvx2Emulated(RequestFile& in, std::int32_t* into, std::size_t wanted)
{
    return readNumbersInBulk<emulated::classifyAvx2, valueOfDigitsEndingAt, true>(in, into, wanted);
}

} // namespace planner
