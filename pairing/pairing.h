// The pairing product behind dadora: for every character of the run that is
// not ">", the product is multiplied by the number of ">" not yet matched,
// modulo 10007, and one of them is matched.
#pragma once

#include <cstdint>

namespace pairing {

extern std::int32_t product;

// Reads "dadora.in" (the count N, then 2N characters on the next line) and
// leaves the answer in product.
void readSequence();
// Writes product and CR LF to "dadora.out".
void writeProduct();

} // namespace pairing
