// The rules that the three programs keep for files, room and the process,
// standing above the table of raw host calls (host_calls.h) and written
// once for both platforms: what differs is a constant of the host's own
// beside the table (its codes, whether it finds names ignoring letter case,
// its large pages). The callers (textfiles/host.cpp, the planner, the
// programs' starts) call these; a call with no rule to keep (describe,
// exitProcess, the signals) is made on the table itself. Every raw call
// goes through `calls`, so a test that fails the n-th of them reaches the
// branches here. The files' rules are in file_policy.cpp, the room's in
// zeroed_room.cpp, the process's in process_policy.cpp and
// processor_count.cpp.
#pragma once

#include "host_calls.h"

namespace platform {

// Opens an existing file with read access only. A name that names nothing
// is looked for ignoring ASCII letter case in its folder: if exactly one
// file there matches, that one is opened (and if the only match is a
// folder, that). A folder is no file to read: it gives the host's code for
// "is a directory" (isAFolder).
ErrorCode openExisting(const char* name, Handle& handle);
// Opens a file of the system's own (a control group's) to read, by exactly
// its name: no lookup in other letter cases.
ErrorCode openAsNamed(const char* name, Handle& handle);
// Creates the file with ordinary attributes, or cuts an existing one to
// length 0. A file that refuses writing to everyone (FileStatus::readOnly)
// is refused as access denied whatever the caller's privileges, and left
// as it is.
ErrorCode createOrTruncate(const char* name, Handle& handle);
// Reads at most `size` bytes, taking what one call delivers (a pipe or a
// device may deliver fewer, and a fault may follow them); 0 in `got` is the
// end of the file.
ErrorCode readSome(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got);
// Writes all `size` bytes; a call that takes part of them is followed by
// another for the rest. `put` tells how many the file took; fewer than
// `size` without an error means the host took nothing more.
ErrorCode writeAll(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put);
ErrorCode close(Handle handle);
// The size of an open file, where it has one (false for a pipe or a
// device, and where the host cannot tell).
bool sizeOf(Handle handle, std::uint64_t& size);
// Moves an open file's reading position back to its first byte, so that
// the same file is read again, whatever its name has come to name since; a
// pipe or a device refuses.
ErrorCode seekToStart(Handle handle);
// Whether the folder that `name` would be in exists.
bool folderExists(const char* name);

// Zeroed room for `bytes` (more than 0), or nullptr when the system
// refuses. It comes straight from the system, and only the pages that are
// touched are ever given memory. Where the host has large pages (Linux),
// it is laid on their boundaries, and room for scattered use is asked for
// in them: a table of megabytes is then given memory in a few steps instead
// of one for every 4 KiB, each of which costs microseconds on a virtual
// machine, and a table much larger than the processor's caches is reached
// far faster. Room used in order is left to the system's own choice: where
// its memory is fragmented, gathering large pages costs more than the steps
// they spare (58 MB took 163 ms against 30 ms in small pages), and a walk
// in order reaches them no faster.
void* takeZeroedRoom(std::size_t bytes, RoomUse use);
// Gives back room from takeZeroedRoom, with the size it was taken with.
void giveBackZeroedRoom(void* room, std::size_t bytes);

// Writes bytes to standard output or standard error as they are, all of
// them as writeAll does; failures are ignored.
void writeConsole(StandardStream stream, const char* text, std::int32_t size);
// Opens the null device in place of each of the standard streams that is
// not open, so that no file the program opens later takes the place of one
// and receives what is meant for the console. The first thing a program
// does.
void openMissingStandardStreams();
// 64 bits of the system's entropy; where the system gives none, a fixed
// value (what it seeds then works the same, only predictably).
std::uint64_t drawEntropy();
// How many processors the process may run on: those of its affinity mask,
// and no more than the least limit of processor time of its control groups
// allows (a container's quota, rounded up to whole processors); at least 1.
unsigned processorsAvailable();
// Reads at most `size` bytes from byte `offset` of an open file on, as one
// call delivers them, whatever the file's reading position (which stays as
// it is): several threads may read parts of one file at once. 0 in `got` is
// the end of the file; a pipe or a device refuses.
ErrorCode readAt(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got);
// Starts `start.run(start.context)` on a thread of its own with a stack of
// at least `start.stackBytes`, `start` lasting until the thread is joined;
// false where the system gives none.
bool startThread(ThreadStart& start, ThreadHandle& thread);
void joinThread(ThreadHandle thread);

} // namespace platform
