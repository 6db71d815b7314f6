#include "zeroed_room.h"

#include <cstdint>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace platform::memory {

#if defined(_WIN32)

// Windows gives large pages only to a privileged process, and only when
// asked at once for all of them: ordinary pages serve.
void* takeZeroedRoom(std::size_t bytes, RoomUse /*use*/)
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void giveBackZeroedRoom(void* room, std::size_t /*bytes*/) { VirtualFree(room, 0, MEM_RELEASE); }

#else

namespace {

constexpr std::size_t largePage = std::size_t{1} << 21;

std::size_t roundedUp(std::size_t bytes) { return (bytes + largePage - 1) & ~(largePage - 1); }

// Only advice: without it the room works the same, in ordinary pages.
#if defined(MADV_HUGEPAGE)
void adviseLargePages(void* room, std::size_t length) { (void)madvise(room, length, MADV_HUGEPAGE); }
#else
void adviseLargePages(void*, std::size_t) {}
#endif

} // namespace

// The room is cut out of a reservation one large page longer, so that it
// can begin on a boundary; the ends around it are given back at once.
void* takeZeroedRoom(std::size_t bytes, RoomUse use)
{
    const std::size_t length = roundedUp(bytes);
    if (length < bytes || length + largePage < length)
        return nullptr;
    void* reserved = mmap(nullptr, length + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        return nullptr;
    auto* const first = static_cast<char*>(reserved);
    const std::size_t lead = (largePage - reinterpret_cast<std::uintptr_t>(first) % largePage) % largePage;
    char* const room = first + lead;
    if (lead > 0)
        (void)munmap(first, lead);
    (void)munmap(room + length, largePage - lead);
    if (use == RoomUse::Scattered)
        adviseLargePages(room, length);
    return room;
}

void giveBackZeroedRoom(void* room, std::size_t bytes) { (void)munmap(room, roundedUp(bytes)); }

#endif

} // namespace platform::memory
