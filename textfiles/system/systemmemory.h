// Room for the programs' large tables, taken straight from the operating
// system: it comes zeroed, and only the pages that are touched are ever given
// memory. On Linux it is laid on the boundaries of large pages and asked for
// in them: a table of megabytes is then given memory in a few steps instead
// of one for every 4 KiB, each of which costs microseconds on a virtual
// machine, and a table much larger than the processor's caches is reached
// far faster.
#pragma once

#include <cstddef>

namespace systemmemory {

// Zeroed room for `bytes` (more than 0), or nullptr when the system refuses.
void* takeZeroedRoom(std::size_t bytes);
// Gives back room from takeZeroedRoom, with the size it was taken with.
void giveBackZeroedRoom(void* room, std::size_t bytes);

} // namespace systemmemory
