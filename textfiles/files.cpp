// Naming, opening and closing files, and moving their buffers to and from
// the host.
#include <type_traits>

#include "layer.h"

namespace textfiles {

std::int16_t pendingFailure = 0;

namespace {

constexpr host::Handle noHandle = -1;
static_assert(std::is_same_v<decltype(TextFile::handle), host::Handle>, "a file keeps the host's handle as it is");

void resetBuffer(TextFile& file)
{
    file.next = 0;
    file.end = 0;
    file.atEnd = false;
}

void open(TextFile& file, FileMode mode)
{
    if (file.mode == FileMode::Unassigned) {
        detail::recordFailure(failure::fileNotAssigned);
        return;
    }
    if (file.mode == FileMode::Reading || file.mode == FileMode::Writing)
        closeFile(file); // its failure stands, but the opening goes on
    // Also clears atEnd, without which a file read to its end and opened again would yield
    // nothing.
    resetBuffer(file);
    host::Handle handle = noHandle;
    const std::int16_t refused =
        mode == FileMode::Reading ? host::openExisting(file.name, &handle) : host::createOrTruncate(file.name, &handle);
    if (refused != 0) {
        detail::recordFailure(refused);
        file.mode = FileMode::Closed;
        return;
    }
    file.handle = handle;
    file.mode = mode;
}

} // namespace

void assignFile(TextFile& file, std::string_view name)
{
    // Without a NUL, find gives npos, the largest size_t, so it never wins the minimum. A 100-byte
    // name is cut to 79, which leaves name[79] for the terminator.
    const std::size_t length = std::min({name.size(), maxNameLength, name.find('\0')});
    std::memcpy(file.name, name.data(), length);
    file.name[length] = '\0';
    file.mode = FileMode::Closed;
    file.handle = noHandle;
    resetBuffer(file);
}

void openForReading(TextFile& file) { open(file, FileMode::Reading); }

void openForWriting(TextFile& file) { open(file, FileMode::Writing); }

void closeFile(TextFile& file)
{
    if (file.mode == FileMode::Writing)
        detail::writeOutBuffer(file);
    else if (file.mode != FileMode::Reading) {
        detail::recordFailure(failure::fileNotOpen);
        return;
    }
    // The direction is taken before mode becomes Closed, while the file still tells which way it
    // was open. The lines below run even when the host refuses, so a handle is never closed twice
    // through this file.
    const std::int16_t refused = host::close(file.handle, detail::directionOf(file));
    file.mode = FileMode::Closed;
    file.handle = noHandle;
    resetBuffer(file);
    if (refused != 0)
        detail::recordFailure(refused);
}

namespace detail {

// Overwrites the buffer from its start, so call it only once next has reached end. True means at
// least one new byte is ready.
bool refill(TextFile& file)
{
    std::int32_t got = 0;
    if (!file.atEnd) {
        const std::int16_t refused =
            host::read(file.handle, file.buffer, static_cast<std::int32_t>(readBlockSize), &got);
        if (refused != 0) {
            recordFailure(refused);
            // A refused read then takes the same path as the end of the file: atEnd is set, and
            // later calls return false without asking the host.
            got = 0;
        }
    }
    file.next = 0;
    if (got <= 0) {
        file.atEnd = true;
        file.end = 0;
        return false;
    }
    file.end = static_cast<std::uint32_t>(got);
    return true;
}

void writeOutBuffer(TextFile& file)
{
    const std::int32_t gathered = file.next;
    // Emptied before the write, so bytes the host refuses are dropped and not sent again by a
    // later call.
    file.next = 0;
    if (gathered == 0)
        return;
    std::int32_t put = 0;
    const std::int16_t refused = host::write(file.handle, file.buffer, gathered, &put);
    // A write can fall short without an error code: 128 gathered and 100 put is recorded as 101.
    if (refused != 0)
        recordFailure(refused);
    else if (put < gathered)
        recordFailure(failure::diskFull);
}

} // namespace detail
} // namespace textfiles
