// What the guarded text files need from the operating system, behind one
// table of calls. Each platform's host fills the table; tests may replace
// single entries, for instance to fail the n-th read with a chosen number.
// Every call reports failure as one of the layer's error numbers (see
// textfiles.h), already mapped from the host's own codes, or 0.
#pragma once

#include <cstdint>

namespace textfiles::host {

using Handle = std::intptr_t;

// Which way a file's data flows; it decides how a device fault is numbered.
enum class Direction : std::uint8_t { Reading, Writing };

struct Calls {
    // Opens an existing file with read access only.
    std::int16_t (*openExisting)(const char* name, Handle* handle);
    // Creates a file with ordinary attributes, or cuts an existing one to 0.
    std::int16_t (*createOrTruncate)(const char* name, Handle* handle);
    // Reads up to `size` bytes; 0 in *got is the end of the file.
    std::int16_t (*read)(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got);
    // Writes `size` bytes; *put tells how many the file took.
    std::int16_t (*write)(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put);
    std::int16_t (*close)(Handle handle, Direction direction);
    // Writes text to standard output; failures are ignored.
    void (*writeConsole)(const char* text, std::int32_t size);
    // Ends the process with `status`; never returns.
    void (*exitProcess)(int status);
    // Makes the user interrupt end the process at once with status 255, and
    // keeps the host's other events (a reader gone from a pipe, a file-size
    // limit) from ending it: they fail the call instead.
    void (*takeOverSignals)();
};

extern Calls calls;

} // namespace textfiles::host
