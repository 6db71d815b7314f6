#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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
    HANDLE const started =
        CreateThread(nullptr, stackBytes, runStart, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == nullptr) {
        delete start;
        return false;
    }
    thread.handle = reinterpret_cast<std::uintptr_t>(started);
    thread.started = true;
    return true;
}

void joinThread(Thread& thread)
{
    if (!thread.started)
        return;
    HANDLE const started = reinterpret_cast<HANDLE>(thread.handle);
    (void)WaitForSingleObject(started, INFINITE);
    (void)CloseHandle(started);
    thread.started = false;
}

} // namespace platform
