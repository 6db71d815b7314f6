// The list displacement counter behind zaroru: it reads a list of short text
// entries, sorts it, and counts the positions whose entry changed.
#pragma once

#include <cstdint>

#include "textfiles/textfiles.h"

namespace listcount {

using EntryText = textfiles::BoundedString<25>;

// Every count the 16-bit first line can hold is served in full.
constexpr std::int32_t maxEntries = 32767;

// The entries as read, indexed from 1 to entryCount (maxEntries at most);
// entry 0 is unused.
extern EntryText* originalOrder;
extern std::int16_t entryCount;
extern std::int16_t displaced;
extern textfiles::TextFile input;
extern textfiles::TextFile output;

// The whole program: reads "zaroru.in", writes the count of displaced
// entries to "zaroru.out", and ends the process.
[[noreturn]] void countDisplacedEntries();

// Reads the count and the entries from input into originalOrder; a failure
// stops the program.
void readList();
// Orders the entries of originalOrder ascending. The sorted list is never
// copied out: sortedEntry(i) is its entry at position i.
void sortEntries();
const EntryText& sortedEntry(std::int32_t position);
// Sets displaced to the number of positions where the sorted list and the
// list as read hold different entries.
void countDisplaced();

} // namespace listcount
