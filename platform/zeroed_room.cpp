// The room for the programs' large tables (host_policy.h tells why it is
// laid out so), above the raw calls that map and give back the system's
// pages.
#include <cstdint>

#include "host_policy.h"

namespace platform {

namespace {

std::size_t roundedUp(std::size_t bytes) { return (bytes + largePageBytes - 1) & ~(largePageBytes - 1); }

} // namespace

// The room is cut out of a reservation one large page longer, so that it
// can begin on a boundary; the ends around it are given back at once.
void* takeZeroedRoom(std::size_t bytes, RoomUse use)
{
    if (largePageBytes == 0)
        return calls.mapRoom(bytes);
    const std::size_t length = roundedUp(bytes);
    if (length < bytes || length + largePageBytes < length)
        return nullptr;
    void* const reserved = calls.mapRoom(length + largePageBytes);
    if (reserved == nullptr)
        return nullptr;
    auto* const first = static_cast<char*>(reserved);
    const std::size_t lead =
        (largePageBytes - reinterpret_cast<std::uintptr_t>(first) % largePageBytes) % largePageBytes;
    char* const room = first + lead;
    if (lead > 0)
        calls.unmapRoom(first, lead);
    calls.unmapRoom(room + length, largePageBytes - lead);
    if (use == RoomUse::Scattered)
        calls.adviseLargePages(room, length);
    return room;
}

void giveBackZeroedRoom(void* room, std::size_t bytes)
{
    calls.unmapRoom(room, largePageBytes == 0 ? bytes : roundedUp(bytes));
}

} // namespace platform
