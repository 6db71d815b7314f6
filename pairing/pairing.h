// The pairing product behind dadora: for every character of the run that is
// not ">", the product is multiplied by the number of ">" not yet matched,
// modulo 10007, and one of them is matched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fastpaths.h"
#include "rounds.h"

namespace pairing {

extern std::int32_t product;

// Reads "dadora.in" (the count N, then 2N characters on the next line) and
// leaves the answer in product.
void readSequence();
// Writes product and CR LF to "dadora.out".
void writeProduct();

// How the walk takes its whole rounds of 64 characters: by which form, and
// how many characters it takes alone before the first (an even number, so
// that openCount is even wherever a round begins).
struct WalkForm {
    RoundsForm rounds;
    std::size_t firstAlone;
};

// Chosen once while the program starts: the factor window in AVX-512 where
// the processor has its byte permutations, in AVX2 where it has AVX2, the
// group table elsewhere (it is faster than the window taken one character
// at a time). The tests set it to walk the same run by every form.
extern WalkForm walkForm;

// The forms of the walk that the build has, for the tests (they add the
// window's emulated AVX-512 and AVX2 forms): the group table, the plain
// definition, and each of the window's fast forms.
std::vector<fastpaths::NamedForm<WalkForm>> walkForms();

} // namespace pairing
