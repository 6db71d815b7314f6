// Room for the programs' large tables, taken straight from the operating
// system: it comes zeroed, and only the pages that are touched are ever given
// memory. On Linux it is laid on the boundaries of large pages, and room for
// scattered use is asked for in them: a table of megabytes is then given
// memory in a few steps instead of one for every 4 KiB, each of which costs
// microseconds on a virtual machine, and a table much larger than the
// processor's caches is reached far faster. Room used in order is left to
// the system's own choice: where its memory is fragmented, gathering large
// pages costs more than the steps they spare (58 MB took 163 ms against
// 30 ms in small pages), and a walk in order reaches them no faster. The
// programs reach these through the table of host calls (host_calls.h);
// each platform's table names them.
#pragma once

#include <cstddef>

#include "host_calls.h"

namespace platform::memory {

void* takeZeroedRoom(std::size_t bytes, RoomUse use);
void giveBackZeroedRoom(void* room, std::size_t bytes);

} // namespace platform::memory
