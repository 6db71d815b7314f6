// zaroru: how many entries of the list in "zaroru.in" change position when
// it is sorted, written to "zaroru.out".
#include "listcount.h"

int main() { listcount::countDisplacedEntries(); }
