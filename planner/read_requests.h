// The step that reads the requests of "rudeziv.in" (read_requests.cpp), in
// two parts: readRequests opens the file and reads N and K, and
// readRequestItems then reads the items, a batch at a time, as the count
// takes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_policy.h"

namespace planner {

// "rudeziv.in" is read in blocks of up to this many bytes, each as much as
// one read of the system gives.
constexpr std::size_t requestBlockSize = std::size_t{1} << 20;

// The request file as it is read. Its bytes are read into one block buffer
// of the program's; a failed read (a byte that is no number, a number out
// of range) is sticky: every later read fails too, and the items not read
// are item 0.
struct RequestFile {
    platform::Handle handle = 0;
    bool opened = false;
    bool rereadable = false;             // a regular file whose position moves back
    const unsigned char* next = nullptr; // the next byte of the block to read
    const unsigned char* end = nullptr;  // the end of the bytes read into it
    bool exhausted = false;              // no further block: end of file, read error or 0x1A
    bool failed = false;                 // a read failed or met the end; all later reads fail
};

// Opens "rudeziv.in" and reads N and K into requestCount and capacity;
// each is 0 where it cannot be read (the file missing included).
void readRequests(RequestFile& in);
// Reads up to `wanted` next items into `into`; returns how many, 0 once the
// items have ended. It never reads past the items the file claims if the
// caller asks for no more than those.
std::size_t readRequestItems(RequestFile& in, std::int32_t* into, std::size_t wanted);
// Whether the file can be read again from its start: a regular file (never
// a pipe or a FIFO, whose bytes are gone once read) whose position could be
// moved back when it was opened.
bool canBeReadAgain(const RequestFile& in);
// Goes back to the start of the same open file, whatever its name may name
// by now; readRequests then reads it again. A file that cannot go back
// reads as one whose first read failed.
void rereadRequests(RequestFile& in);
void closeRequests(RequestFile& in);

} // namespace planner
