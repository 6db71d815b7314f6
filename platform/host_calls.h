// The one table of host calls that all three programs stand on: every call
// they make to the operating system (files, room for long tables, the
// console, the end of the process, the signals) goes through `calls`, and
// nothing else of theirs calls the system (the error tables of the guarded
// files only name the system's codes). This is an OS interface layer with
// a table of function pointers, as a virtual file system table is: each
// platform fills the table once (host_calls_posix.cpp, host_calls_win32.cpp),
// and a test replaces single entries to inject faults where the real calls
// are made (tests/fault_host.h).
//
// The calls are as plain as the programs need them. A call that can fail
// returns 0 or the host's own error code (errno; GetLastError on Windows),
// for the caller to map: the guarded text files turn it into their numbers
// (textfiles/host.cpp and the tables beside it), rudeziv shows the host's
// text for it. None of the programs' rules live here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
// The host's own code for a refused call; 0 for none.
using ErrorCode = int;

enum class ConsoleStream : std::uint8_t { Output, Error };

// How a program reaches the room it takes: at scattered places (a hash
// table, a table of rows), where large pages spare the processor a walk of
// the page tables at most steps, or in order, where they gain little and
// cost the system time to gather when its memory is fragmented.
enum class RoomUse : std::uint8_t { Scattered, InOrder };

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
    // Reads at most `size` bytes from byte `offset` of an open file on,
    // whatever its reading position (which it leaves as it is), so that
    // several threads may read parts of one file at once; 0 in `got` is the
    // end of the file. A pipe or a device refuses.
    ErrorCode (*readAt)(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got);
    // How many processors the process may run on: those of its affinity
    // mask, and no more than a limit of processor time (a container's
    // cgroup quota) allows; at least 1.
    unsigned (*processorsAvailable)();
    // Moves an open file's reading position back to its first byte, so that
    // the same file is read again, whatever its name has come to name
    // since; a pipe or a device refuses.
    ErrorCode (*seekToStart)(Handle handle);
    // Whether the folder that `name` would be in exists.
    bool (*folderExists)(const char* name);

    // Zeroed room for `bytes` (more than 0), or nullptr when the system
    // refuses (zeroed_room.h tells how it is laid out).
    void* (*takeZeroedRoom)(std::size_t bytes, RoomUse use);
    // Gives back room from takeZeroedRoom, with the size it was taken with.
    void (*giveBackZeroedRoom)(void* room, std::size_t bytes);

    // Writes bytes to standard output or standard error as they are;
    // failures are ignored.
    void (*writeConsole)(ConsoleStream stream, const char* text, std::int32_t size);
    // The host's text for an error code, for a message to a person.
    const char* (*describe)(ErrorCode code);
    // Ends the process with `status`; never returns.
    void (*exitProcess)(int status);

    // Opens the null device in place of each of the standard streams that
    // is not open, so that no file the program opens later takes the place
    // of one and receives what is meant for the console. The first thing a
    // program does.
    void (*openMissingStandardStreams)();
    // Makes a write to a pipe that nobody reads, and a write past the
    // process's file-size limit, fail as calls with an error code instead of
    // ending the process by a signal, so that a program's exit status is
    // always its own.
    void (*keepFailuresAsErrors)();
    // Makes the user interrupt (Ctrl-C, Ctrl-Break) end the process at once
    // with status 255. A program started with it ignored keeps it ignored.
    void (*endOnInterrupt)();
};

extern Calls calls;

// The code a write that took no bytes stands for: the disk is full.
extern const ErrorCode diskFull;
// How a line of a message to a person ends on this host's console.
extern const char* const messageLineEnd;

} // namespace platform
