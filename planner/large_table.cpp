#include "large_table.h"

#include <cstdlib>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace planner {
namespace {

// Below this the heap serves better: the system's pages would be wasted.
constexpr std::size_t largeRoom = std::size_t{1} << 20;

} // namespace

void* takeLargeRoom(std::size_t bytes)
{
    if (bytes < largeRoom) {
        void* room = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (room == nullptr)
            throw std::bad_alloc();
        return room;
    }
#if defined(_WIN32)
    void* room = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (room == nullptr)
        throw std::bad_alloc();
#else
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    (void)madvise(room, bytes, MADV_HUGEPAGE); // only advice: without it the table works the same
#endif
#endif
    return room;
}

void giveBackLargeRoom(void* room, std::size_t bytes)
{
    if (bytes < largeRoom) {
        std::free(room);
        return;
    }
#if defined(_WIN32)
    VirtualFree(room, 0, MEM_RELEASE);
#else
    munmap(room, bytes);
#endif
}

} // namespace planner
