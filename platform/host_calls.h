// The one table of raw host calls that all three programs stand on. This is
// an OS interface layer with a table of function pointers, as an embedded
// database's virtual file system is: each entry is a thin wrapper of one
// call to the system (on Windows the corresponding Win32 call), each
// platform fills the table once (host_calls_posix.cpp, host_calls_win32.cpp),
// and the rules the programs keep for files, room and the process stand
// above it, written once for both platforms (host_policy.h). A test
// replaces single entries to fail the n-th raw call beneath those rules
// (tests/fault_host.h), so that a fault reaches every branch of them.
//
// Through the table go: opening, reading, writing, closing, seeking,
// truncating and looking at files and folders, the listing of a folder,
// the room of the long tables (mapped and given back by the system, and the
// small ones from the C heap), the console (a write to a standard stream),
// the entropy that seeds the hash multipliers, the threads and their yield,
// the processors, the end of the process and the set-up of the signals. Not through it, and why:
// the C++ heap behind `new` and the containers, which takes its room from
// the system by itself and refuses it as std::bad_alloc, where the programs
// meet it (tests refuse the long tables' room through the entries below); the
// mutex and condition variable by which the reading thread hands its
// batches over (batch_ring.h), which wait and wake and refuse nothing a
// program could act on; the C library's formatting, which calls no system;
// and std::abort, where an exit returned, which it never does. The error
// tables of the guarded files only name the system's codes.
//
// A call that can fail returns 0 or the host's own error code (errno;
// GetLastError on Windows), for the caller to map: the guarded text files
// turn it into their numbers (textfiles/host.cpp and the tables beside it),
// rudeziv shows the host's text for it. A call is made once: retrying one
// that was interrupted is a rule of the layer above.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;
// A folder open for listing (a DIR* on POSIX).
using FolderHandle = void*;
// A thread started by startThread (a pthread_t on POSIX, a HANDLE on
// Windows).
using ThreadHandle = std::uintptr_t;
// The host's own code for a refused call; 0 for none.
using ErrorCode = int;

enum class StandardStream : std::uint8_t { Input, Output, Error };

// How openFile opens a name. The standard-stream forms open the null
// device in place of a missing standard stream: kept across the start of
// another program, as a standard stream is, where the others are not.
enum class OpenMode : std::uint8_t {
    Read,                  // an existing file, to read
    Write,                 // an existing file, to write, as it is
    CreateNew,             // a new file, to write; refused where the name names anything (an exclusive create)
    CreateOrTruncate,      // a new file, or the existing one cut to length 0, to write
    ReadAsStandardStream,  // an existing file, to read, kept across the start of another program
    WriteAsStandardStream, // an existing file, to write, kept across the start of another program
};

enum class FileKind : std::uint8_t { Regular, Folder, Other };

// What the host tells of a file. `readOnly`: the file refuses to be written
// by anyone, whatever the caller's privileges (POSIX: no write permission at
// all; Windows: its read-only attribute, or a hidden or system one, which
// Windows' own create refuses to overwrite). `size` is that of a regular
// file, and is told only of an open one.
struct FileStatus {
    FileKind kind = FileKind::Other;
    bool readOnly = false;
    std::uint64_t size = 0;
};

// What a thread started by startThread runs. What `run` throws ends the
// process: it catches what it can meet. `stackBytes` is the least stack it
// needs: the system's default is the stack limit (8 MiB on most Linux
// systems) of address space, which a program whose tables follow the items
// of its file would otherwise spend on a thread that needs a few KiB; 0
// takes the default.
struct ThreadStart {
    void (*run)(void* context);
    void* context;
    std::size_t stackBytes = 0;
};

// How a program reaches the room it takes: at scattered places (a hash
// table, a table of rows), where large pages spare the processor a walk of
// the page tables at most steps, or in order, where they gain little and
// cost the system time to gather when its memory is fragmented.
enum class RoomUse : std::uint8_t { Scattered, InOrder };

struct Calls {
    // Files: open(2) and close(2); one read(2) and one write(2), which may
    // take fewer bytes than asked (`got` 0 is the end of the file; `put`
    // tells how many the file took); lseek(2) to the first byte (Windows
    // refuses for anything but a disk file, whose position alone moves);
    // ftruncate(2) to length 0; fstat(2) of an open file and stat(2) of a
    // name, following links. readAt is one pread(2): at most `size` bytes
    // from byte `offset` on, leaving the reading position as it is, so that
    // several threads may read parts of one file at once (Windows: a
    // ReadFile at an offset, refused for anything but a disk file).
    ErrorCode (*openFile)(const char* name, OpenMode mode, Handle& handle);
    ErrorCode (*close)(Handle handle);
    ErrorCode (*read)(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got);
    ErrorCode (*readAt)(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got);
    ErrorCode (*write)(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put);
    ErrorCode (*seekToStart)(Handle handle);
    ErrorCode (*truncate)(Handle handle);
    ErrorCode (*statusOf)(Handle handle, FileStatus& status);
    ErrorCode (*statusOfName)(const char* name, FileStatus& status);
    // A folder's listing: opendir(3), readdir(3) (nullptr in `name` after
    // the last entry; the name lasts until the next call) and closedir(3).
    // Windows finds names ignoring letter case by itself and never lists a
    // folder (namesIgnoreLetterCase): there these refuse.
    ErrorCode (*openFolder)(const char* name, FolderHandle& folder);
    ErrorCode (*nextEntry)(FolderHandle folder, const char*& name);
    void (*closeFolder)(FolderHandle folder);
    // The handle of a standard stream (0, 1 and 2 on POSIX; GetStdHandle).
    Handle (*standardHandle)(StandardStream stream);

    // Room from the system, zeroed and given memory only where touched
    // (mmap(2) of anonymous memory; VirtualAlloc), or nullptr; munmap(2) of
    // all or part of it (VirtualFree of all of it, whatever `bytes` says);
    // the advice to lay it in large pages (madvise(2); nothing on Windows).
    void* (*mapRoom)(std::size_t bytes);
    void (*unmapRoom)(void* room, std::size_t bytes);
    void (*adviseLargePages)(void* room, std::size_t bytes);
    // Zeroed room from the C heap, for the tables too small for mapped
    // room (calloc(3), nullptr when refused), and its giving back (free(3)).
    void* (*takeHeapRoom)(std::size_t bytes);
    void (*giveBackHeapRoom)(void* room);

    // Fills `bytes` (at most 256) with the system's entropy (getrandom(2);
    // rand_s on Windows).
    ErrorCode (*fillWithEntropy)(void* into, std::size_t bytes);
    // Starts `start.run(start.context)` on a thread of its own with a stack
    // of at least `start.stackBytes` (pthread_create(3); _beginthreadex),
    // `start` lasting until the thread is joined, and waits for it to end
    // (pthread_join(3); WaitForSingleObject, and the handle closed). On
    // POSIX the threads share the C heap's first arena: the C library would
    // give each an arena of its own, with 64 MiB of address space each on
    // a 64-bit system, and the programs' threads take few and mostly large
    // pieces of room.
    ErrorCode (*startThread)(ThreadStart& start, ThreadHandle& thread);
    void (*joinThread)(ThreadHandle thread);
    // Lets another thread that is ready to run have this one's processor,
    // and returns at once where none is (sched_yield(2); SwitchToThread).
    void (*yieldProcessor)();
    // The processors of the process's affinity mask (sched_getaffinity(2);
    // GetProcessAffinityMask); 0 where the host cannot tell.
    unsigned (*processorsInAffinity)();

    // The host's text for an error code, for a message to a person.
    const char* (*describe)(ErrorCode code);
    // Ends the process with `status`; never returns.
    void (*exitProcess)(int status);
    // Makes a write to a pipe that nobody reads, and a write past the
    // process's file-size limit, fail as calls with an error code instead of
    // ending the process by a signal, so that a program's exit status is
    // always its own (on Windows: a drive that is not ready fails the call
    // rather than ask the user what to do).
    void (*keepFailuresAsErrors)();
    // Makes the user interrupt (Ctrl-C, Ctrl-Break) end the process at once
    // with status 255. A program started with it ignored keeps it ignored.
    void (*endOnInterrupt)();
};

extern Calls calls;

// What differs between the hosts, for the rules above the table.
// The code of a call that a signal interrupted before it did anything, to
// be made again (EINTR; Windows' calls are not interrupted so, and no call
// gives this code there).
extern const ErrorCode interrupted;
// The codes of a name that names nothing, of an exclusive create that finds
// the name taken, of a file that refuses the access asked, of a folder
// opened as a file to read (Windows refuses to open one so by itself, with
// access denied), and of a handle that is not open.
extern const ErrorCode notFound;
extern const ErrorCode alreadyExists;
extern const ErrorCode accessDenied;
extern const ErrorCode isAFolder;
extern const ErrorCode notOpen;
// The code a write that took no bytes stands for: the disk is full.
extern const ErrorCode diskFull;
// Whether the host's own open finds a name whatever its letter case
// (Windows), so that no name needs looking for in its folder.
extern const bool namesIgnoreLetterCase;
// Whether the standard streams are the lowest numbers that an open takes
// when they are free (POSIX descriptors), so that a closed one must be
// filled before a file is opened; Windows keeps its standard handles aside.
extern const bool standardStreamsAreLowestNumbers;
// The characters that end a folder's part of a name.
extern const char* const folderSeparators;
// The null device, opened where a standard stream is missing.
extern const char* const nullDevice;
// The large pages that room for scattered use is laid on; 0 where room is
// taken as the system gives it (Windows gives large pages only to a
// privileged process, and only when asked at once for all of them).
extern const std::size_t largePageBytes;
// How a line of a message to a person ends on this host's console.
extern const char* const messageLineEnd;
// The file that names the process's control groups, and the folder they
// are found in, where the host limits a group's processor time (Linux);
// nullptr where it has none.
extern const char* const controlGroupList;
extern const char* const controlGroupFolder;

} // namespace platform
