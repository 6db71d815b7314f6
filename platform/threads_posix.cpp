#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "threads.h"

namespace platform {
namespace {

struct Start {
    void (*run)(void*);
    void* argument;
};

void* runStart(void* start)
{
    const Start* const what = static_cast<const Start*>(start);
    what->run(what->argument);
    delete what;
    return nullptr;
}

} // namespace

// The C library's heap would give each thread an arena of its own, with
// 64 MiB of address space each on a 64-bit system; the program's threads
// take few and mostly large pieces of room, so they share the first.
#if defined(M_ARENA_MAX)
void shareOneHeapArena()
{
    static const bool shared = mallopt(M_ARENA_MAX, 1) != 0;
    (void)shared;
}
#else
void shareOneHeapArena() {}
#endif

bool startThread(Thread& thread, void (*run)(void*), void* argument, std::size_t stackBytes)
{
    shareOneHeapArena();
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    (void)pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN));
    Start* const start = new Start{run, argument};
    pthread_t started{};
    const bool made = pthread_create(&started, &attributes, runStart, start) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) {
        delete start;
        return false;
    }
    static_assert(sizeof started <= sizeof thread.handle);
    std::memcpy(thread.handle, &started, sizeof started);
    thread.started = true;
    return true;
}

void joinThread(Thread& thread)
{
    pthread_t started{};
    std::memcpy(&started, thread.handle, sizeof started);
    if (thread.started)
        (void)pthread_join(started, nullptr);
    thread.started = false;
}

} // namespace platform
