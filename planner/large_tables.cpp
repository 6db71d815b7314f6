#include "large_tables.h"

#include "host_policy.h"

namespace planner {
namespace {

// Below this the C heap serves better: the system's pages would be wasted.
constexpr std::size_t largeRoom = std::size_t{1} << 20;

} // namespace

void* takeLargeRoom(std::size_t bytes, platform::RoomUse use)
{
    void* room =
        bytes < largeRoom ? platform::calls.takeHeapRoom(bytes == 0 ? 1 : bytes) : platform::takeZeroedRoom(bytes, use);
    if (room == nullptr)
        throw std::bad_alloc();
    return room;
}

void giveBackLargeRoom(void* room, std::size_t bytes)
{
    if (bytes < largeRoom)
        platform::calls.giveBackHeapRoom(room);
    else
        platform::giveBackZeroedRoom(room, bytes);
}

} // namespace planner
