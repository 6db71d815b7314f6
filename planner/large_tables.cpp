#include "large_tables.h"

#include <cstdlib>

#include "host_calls.h"

namespace planner {
namespace {

// Below this the heap serves better: the system's pages would be wasted.
constexpr std::size_t largeRoom = std::size_t{1} << 20;

} // namespace

void* takeLargeRoom(std::size_t bytes, platform::RoomUse use)
{
    void* room =
        bytes < largeRoom ? std::calloc(bytes == 0 ? 1 : bytes, 1) : platform::calls.takeZeroedRoom(bytes, use);
    if (room == nullptr)
        throw std::bad_alloc();
    return room;
}

void giveBackLargeRoom(void* room, std::size_t bytes)
{
    if (bytes < largeRoom)
        std::free(room);
    else
        platform::calls.giveBackZeroedRoom(room, bytes);
}

} // namespace planner
