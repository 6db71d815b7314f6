// A moment's pause of a thread that spins waiting for another: the
// processor's own spin-wait hint where it has one, which spares the
// pipeline and the sibling hardware thread while the spin lasts.
#pragma once

namespace platform {

#if defined(__SSE2__)
inline void pauseProcessor() { __builtin_ia32_pause(); }
#else
inline void pauseProcessor() {}
#endif

} // namespace platform
