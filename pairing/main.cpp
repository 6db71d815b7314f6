// dadora: the pairing product of the run in "dadora.in", written to
// "dadora.out".
#include "pairing.h"
#include "textfiles/textfiles.h"

int main()
{
    pairing::readSequence();
    pairing::writeProduct();
    textfiles::haltProgram(0);
}
