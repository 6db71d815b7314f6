// Pieces shared by the files of the layer: the one failure setter, the
// buffer refill and write-out, and the checks that open every operation.
#pragma once

#include "host.h"
#include "textfiles/textfiles.h"

namespace textfiles::detail {

// The only place that sets pendingFailure.
inline void recordFailure(std::int16_t number) { pendingFailure = number; }

// Reads the next block into the buffer of a file whose buffered bytes are
// used up; false at the end of the file, which stays the end.
bool refill(TextFile& file);
// Writes the gathered bytes to the file and empties the buffer.
void writeOutBuffer(TextFile& file);

// The first CR or 26 in [from, end), or end: where line and string reading
// stop within the buffered bytes.
const std::uint8_t* findLineStop(const std::uint8_t* from, const std::uint8_t* end);

// The next byte without taking it, or -1 at the end of the file.
inline int peekByte(TextFile& file)
{
    if (file.next == file.end && !refill(file))
        return -1;
    return file.buffer[file.next];
}

// False while a failure is pending, or (recording `wrongMode`) while the
// file is not in `mode`: the check that opens every read and write.
inline bool readyFor(TextFile& file, FileMode mode, std::int16_t wrongMode)
{
    if (pendingFailure != 0)
        return false;
    if (file.mode != mode) {
        recordFailure(wrongMode);
        return false;
    }
    return true;
}

inline bool readyForReading(TextFile& file) { return readyFor(file, FileMode::Reading, failure::notOpenForReading); }
inline bool readyForWriting(TextFile& file) { return readyFor(file, FileMode::Writing, failure::notOpenForWriting); }

inline host::Direction directionOf(const TextFile& file)
{
    return file.mode == FileMode::Writing ? host::Direction::Writing : host::Direction::Reading;
}

} // namespace textfiles::detail
