#include "large_table.h"

#include <cstdlib>

#include "systemmemory.h"

namespace planner {
namespace {

// Below this the heap serves better: the system's pages would be wasted.
constexpr std::size_t largeRoom = std::size_t{1} << 20;

} // namespace

void* takeLargeRoom(std::size_t bytes)
{
    void* room = bytes < largeRoom ? std::calloc(bytes == 0 ? 1 : bytes, 1) : systemmemory::takeZeroedRoom(bytes);
    if (room == nullptr)
        throw std::bad_alloc();
    return room;
}

void giveBackLargeRoom(void* room, std::size_t bytes)
{
    if (bytes < largeRoom)
        std::free(room);
    else
        systemmemory::giveBackZeroedRoom(room, bytes);
}

} // namespace planner
