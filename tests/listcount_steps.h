// zaroru's own steps on "zaroru.in", short of writing the count, for the
// tests that hold them to the reference.
#pragma once

#include "listcount.h"

namespace testing_support {

inline void readSortAndCount()
{
    textfiles::pendingFailure = 0;
    textfiles::assignFile(listcount::input, "zaroru.in");
    textfiles::openForReading(listcount::input);
    listcount::readList();
    textfiles::closeFile(listcount::input);
    listcount::sortEntries();
    listcount::countDisplaced();
}

} // namespace testing_support
