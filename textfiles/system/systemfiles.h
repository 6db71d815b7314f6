// The operating system's file calls, as plainly as the three programs need
// them, shared by rudeziv and the guarded text files: opening a file to
// read, also under a name that differs in letter case; creating or emptying
// a file to write, but never one that is read-only; reading what a call
// gives; writing everything; closing. Each call returns 0 or the host's own
// error code (errno, or GetLastError on Windows), for the caller to map.
// None of the text files' rules live here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace systemfiles {

using Handle = std::intptr_t;
using ErrorCode = int;

struct Calls {
    // Opens an existing file with read access only. A name that names
    // nothing is looked for ignoring ASCII letter case in its folder: if
    // exactly one file there matches, that one is opened (and if the only
    // match is a folder, that). A folder is no file to read: it gives the
    // host's code for "is a directory".
    ErrorCode (*openExisting)(const char* name, Handle& handle);
    // Creates the file with ordinary attributes, or cuts an existing one to
    // length 0. A file that has no write permission at all is read-only for
    // everyone, whatever the caller's privileges: it is refused as access
    // denied and left as it is.
    ErrorCode (*createOrTruncate)(const char* name, Handle& handle);
    // Reads at most `size` bytes, taking what one call delivers (a pipe or a
    // device may deliver fewer, and a fault may follow them); 0 in `got` is
    // the end of the file.
    ErrorCode (*readSome)(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got);
    // Writes all `size` bytes; a call that takes part of them is followed by
    // another for the rest. `put` tells how many the file took; fewer than
    // `size` without an error means the host took nothing more.
    ErrorCode (*writeAll)(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put);
    ErrorCode (*close)(Handle handle);
    // The size of an open file, where it has one (false for a pipe or a
    // device).
    bool (*sizeOf)(Handle handle, std::uint64_t& size);
};

// Every call goes through this table, so that a test may replace one.
extern Calls calls;

// Whether the folder that `name` would be in exists.
bool folderExists(const char* name);

// Makes a write to a pipe that nobody reads, and a write past the process's
// file-size limit, fail as calls with an error code instead of ending the
// process by a signal, so that a program's exit status is always its own.
void keepFailuresAsErrors();

// The host's text for an error code, for a message to a person.
const char* describe(ErrorCode code);
// The code a write that took no bytes stands for: the disk is full.
extern const ErrorCode diskFull;

} // namespace systemfiles
