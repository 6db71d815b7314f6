/*
 * Runs a function on a Windows thread: a heap-held Start carries it across, and Thread keeps the
 * HANDLE's bytes until joinThread waits and closes it.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "threads.h"

namespace platform {
namespace {

struct Start {
    void (*run)(void*);
    void* argument;
};

DWORD WINAPI runStart(void* start)
{
    const Start* const what = static_cast<const Start*>(start);
    what->run(what->argument);
    delete what;
    return 0;
}

} // namespace

bool startThread(Thread& thread, void (*run)(void*), void* argument, std::size_t stackBytes)
{
    Start* const start = new Start{run, argument};
    // Without the flag, stackBytes would set the memory committed at once, not the address space
    // reserved.
    HANDLE started = CreateThread(nullptr, stackBytes, runStart, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == nullptr) {
        // No thread runs that would delete it.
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
    // A second join ends here, so the handle is not closed twice.
    if (!thread.started)
        return;
    HANDLE started = nullptr;
    std::memcpy(&started, thread.handle, sizeof started);
    (void)WaitForSingleObject(started, INFINITE);
    (void)CloseHandle(started);
    thread.started = false;
}

} // namespace platform
