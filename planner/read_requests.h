// The step that reads the requests of "rudeziv.in" (read_requests.cpp), in
// two parts: readRequests opens the file and reads N and K, and the items
// are then read a batch at a time as the count takes them: in order by
// readRequestItems, or a block of the file at a time, several blocks at
// once, by readRequestBlock.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

#include "fastpaths.h"
#include "host_policy.h"

namespace planner {

// "rudeziv.in" is read in blocks of up to this many bytes, each as much as
// one read of the system gives.
constexpr std::size_t requestBlockSize = std::size_t{1} << 20;
// Room the stream's buffer keeps in front of its bytes and behind them, for
// the loads of whole words that may reach past the bytes read.
constexpr std::size_t requestBufferFront = 16;
constexpr std::size_t requestBufferSlack = 16;

// A stream of the request file's text. Its bytes are read into a buffer of
// its own, in order (readSome) or from given places of the file (readAt),
// up to where its text ends. A failed read (a byte that is no number, a
// number out of range, the end of the text) is sticky: every later read
// fails too, and the items not read are item 0.
struct RequestFile {
    platform::Handle handle = 0;
    bool opened = false;
    bool rereadable = false;             // a regular file whose position moves back
    unsigned char* block = nullptr;      // the buffer's bytes, behind their front room
    std::size_t blockCapacity = 0;       // and how many it holds
    std::size_t readBytes = 0;           // how many the next read asks for
    const unsigned char* next = nullptr; // the next byte of the block to read
    const unsigned char* end = nullptr;  // the end of the bytes read into it
    std::uint64_t blockAt = 0;           // where in the file the block begins
    std::uint64_t nextAt = 0;            // where the next block begins
    bool atPlaces = false;               // read from places of the file
    std::uint64_t textEnd = UINT64_MAX;  // where reading from places stops
    bool exhausted = false;              // no further block: the text has ended
    bool reachedTextEnd = false;         // at textEnd, not before it
    bool failed = false;                 // a read failed or met the end; all later reads fail
    bool malformed = false;              // it failed on bytes that are no number
};

// Reads as many numbers as whole windows of 64 bytes hold (bulk_reader.h)
// into `into`, at most `wanted`; returns how many. In the form chosen while
// the program starts (the tests set it to each form); the forms beside the
// build's own are listed for the tests.
using BulkReader = std::size_t (*)(RequestFile& in, std::int32_t* into, std::size_t wanted);
extern BulkReader bulkReaderForm;
std::vector<fastpaths::NamedForm<BulkReader>> bulkReaderForms();

// Opens "rudeziv.in" and reads N and K into requestCount and capacity;
// each is 0 where it cannot be read (the file missing included).
void readRequests(RequestFile& in);
// Reads up to `wanted` next items into `into`; returns how many, 0 once the
// items have ended. It never reads past the items the file claims if the
// caller asks for no more than those.
std::size_t readRequestItems(RequestFile& in, std::int32_t* into, std::size_t wanted);
// Where in the file the next byte to read lies.
std::uint64_t bytesTaken(const RequestFile& in);
// Whether the file can be read again from its start: a regular file (never
// a pipe or a FIFO, whose bytes are gone once read) whose position could be
// moved back when it was opened.
bool canBeReadAgain(const RequestFile& in);
// Goes back to the start of the same open file, whatever its name may name
// by now, and reads N and K again. A file that cannot go back reads as one
// whose first read failed.
void rereadRequests(RequestFile& in);
void closeRequests(RequestFile& in);

// A buffer for readRequestBlock, one for each block read at once.
struct RequestBlockBuffer {
    static constexpr std::size_t bytes = std::size_t{1} << 16;
    unsigned char storage[requestBufferFront + bytes + requestBufferSlack];
};

// What a block of the file held: its items, and whether it is the last
// block that counts (its text ended in it: the end of the file or a 0x1A, a
// read of the system that failed, or a byte that is no number).
struct RequestBlock {
    std::size_t items = 0;
    bool last = false;
};

// The most items a block of `bytes` bytes may hold: a number takes a byte,
// and the numbers of a block are parted by a byte each, but the last, which
// may reach past the block's end.
constexpr std::size_t mostItemsOfBlock(std::size_t bytes) { return bytes / 2 + 2; }

// Reads the numbers of the bytes [from, to) of the file that `in` has open,
// into `into` (room for mostItemsOfBlock(to - from)), as readRequestItems
// would read them there in order: those whose reading begins there. A block
// whose first byte is inside a number leaves that one to the block before,
// and its last number may reach past `to`. Where the items begin, just
// behind K's last digit, a reading begins. It reads through readAt, so that
// blocks may be read at once on several threads.
RequestBlock readRequestBlock(const RequestFile& in, std::uint64_t from, std::uint64_t to, RequestBlockBuffer& buffer,
                              std::int32_t* into);

} // namespace planner
