// The AVX2 byte classes and the bulk reader made with them, compiled
// against SIMDe's portable intrinsics (bulk_reader_emulated.cpp), for the
// tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_classes.h"
#include "read_requests.h"

namespace planner {

ByteClasses classifyAvx2Emulated(const unsigned char* at);
std::size_t readNumbersInBulkAvx2Emulated(RequestFile& in, std::int32_t* into, std::size_t wanted);

} // namespace planner
