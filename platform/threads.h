// A thread of the program's own, with a stack of the size it asks for: the
// system's default is the stack limit (8 MiB on most Linux systems) of
// address space, which a program whose tables follow the items of its file
// would otherwise spend on a thread that needs a few KiB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// A thread as the system knows it: its own handle's bytes.
struct Thread {
    alignas(8) unsigned char handle[16] = {};
    bool started = false;
};

// Starts `run(argument)` on a new thread with a stack of at least
// `stackBytes`; false where the system gives no thread.
bool startThread(Thread& thread, void (*run)(void*), void* argument, std::size_t stackBytes);
// Waits for a started thread to end.
void joinThread(Thread& thread);

// A moment's pause of a thread that spins waiting for another: the
// processor's own spin-wait hint where it has one.
#if defined(__SSE2__)
inline void pauseProcessor() { __builtin_ia32_pause(); }
#else
inline void pauseProcessor() {}
#endif

} // namespace platform
