// The pairing product behind dadora: for every character of the run that is
// not ">", the product is multiplied by the number of ">" not yet matched,
// modulo 10007, and one of them is matched.
#pragma once

#include <cstdint>

namespace pairing {

extern std::int32_t product;

// How the walk takes its rounds of 64 characters: by the table of group
// products, or by the factor window. Chosen once for the program, the
// window where the processor has AVX-512 byte permutations; the tests set
// it to walk the same run both ways.
enum class RoundForm { GroupTable, FactorWindow };
extern RoundForm roundForm;

// Reads "dadora.in" (the count N, then 2N characters on the next line) and
// leaves the answer in product.
void readSequence();
// Writes product and CR LF to "dadora.out".
void writeProduct();

} // namespace pairing
