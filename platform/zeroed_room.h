// Room for the programs' large tables, taken straight from the operating
// system: it comes zeroed, and only the pages that are touched are ever given
// memory. On Linux it is laid on the boundaries of large pages and asked for
// in them: a table of megabytes is then given memory in a few steps instead
// of one for every 4 KiB, each of which costs microseconds on a virtual
// machine, and a table much larger than the processor's caches is reached
// far faster. The programs reach these through the table of host calls
// (host_calls.h); each platform's table names them.
#pragma once

#include <cstddef>

namespace platform::memory {

void* takeZeroedRoom(std::size_t bytes);
void giveBackZeroedRoom(void* room, std::size_t bytes);

} // namespace platform::memory
