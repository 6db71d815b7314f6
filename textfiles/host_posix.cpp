// The guarded text files on a POSIX system.
#include "host_posix.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "systemfiles.h"
#include "textfiles/textfiles.h"

namespace textfiles::host {

namespace {

// The direction changes the outcome only for ENOENT (2 or 3) and EIO (161 or 160); the other rows
// carry one number twice.
struct ErrorMapping {
    int hostError;
    std::int16_t whenReading;
    std::int16_t whenWriting;
};

constexpr ErrorMapping errorMappings[] = {
    {ENOENT, failure::fileNotFound, failure::pathNotFound}, // creating fails so only for a missing folder
    {ENOTDIR, failure::pathNotFound, failure::pathNotFound},
    {EMFILE, failure::tooManyOpenFiles, failure::tooManyOpenFiles},
    {ENFILE, failure::tooManyOpenFiles, failure::tooManyOpenFiles},
    {EACCES, failure::accessDenied, failure::accessDenied},
    {EPERM, failure::accessDenied, failure::accessDenied},
    {EISDIR, failure::accessDenied, failure::accessDenied},
    {ETXTBSY, failure::accessDenied, failure::accessDenied},
    {ENOSPC, failure::diskFull, failure::diskFull},
    {EDQUOT, failure::diskFull, failure::diskFull},
    {EFBIG, failure::diskFull, failure::diskFull},
    {EROFS, failure::writeProtected, failure::writeProtected},
    {EIO, failure::readFault, failure::writeFault},
};

std::int16_t openExisting(const char* name, Handle* handle)
{
    Handle opened = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.openExisting(name, opened);
    *handle = opened;
    // Missing either way for the system, but for DOS a file is not found
    // only where its folder is.
    if (refusal == ENOENT && !systemfiles::folderExists(name))
        return failure::pathNotFound;
    // With "data/x.txt" missing, the result is 2 if the folder "data" exists, from the Reading
    // column, and 3 from the test above if it does not.
    return refusal == 0 ? 0 : errorNumberFor(refusal, Direction::Reading);
}

std::int16_t createOrTruncate(const char* name, Handle* handle)
{
    Handle created = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.createOrTruncate(name, created);
    *handle = created;
    // No folder test is needed here: the Writing column already turns ENOENT into 3.
    return refusal == 0 ? 0 : errorNumberFor(refusal, Direction::Writing);
}

std::int16_t readBlock(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got)
{
    std::int32_t count = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.readSome(handle, into, size, count);
    *got = count;
    return refusal == 0 ? 0 : errorNumberFor(refusal, Direction::Reading);
}

std::int16_t writeBlock(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put)
{
    std::int32_t count = 0;
    // The count is passed on even beside a refusal, so a caller can get both 101 and the number of
    // bytes reported as written.
    const systemfiles::ErrorCode refusal = systemfiles::calls.writeAll(handle, from, size, count);
    *put = count;
    return refusal == 0 ? 0 : errorNumberFor(refusal, Direction::Writing);
}

std::int16_t closeHandle(Handle handle, Direction direction)
{
    const systemfiles::ErrorCode refusal = systemfiles::calls.close(handle);
    // Closing can bring up an earlier write's fault, so the caller's direction decides whether EIO
    // becomes 160 or 161.
    return refusal == 0 ? 0 : errorNumberFor(refusal, direction);
}

void writeConsole(const char* text, std::int32_t size)
{
    // write may take only part of the text: if it takes 10 of 30 bytes, the next round starts 10
    // bytes on with 20 left.
    while (size > 0) {
        const ssize_t count = ::write(STDOUT_FILENO, text, static_cast<std::size_t>(size));
        // A signal came before any byte was taken, so the same bytes are tried again. errno has
        // meaning only after a negative count.
        if (count < 0 && errno == EINTR)
            continue;
        // Other errors drop the rest silently; a count of 0 must also end the loop, or it could
        // spin forever.
        if (count <= 0)
            return;
        text += count;
        size -= static_cast<std::int32_t>(count);
    }
}

void exitProcess(int status) { std::exit(status); }

// Runs as a signal handler, where std::exit is not allowed; _exit ends the process without running
// exit handlers or flushing stdio.
void endOnInterrupt(int) { _exit(255); }

void takeOverSignals()
{
    systemfiles::keepFailuresAsErrors();
    struct sigaction current {};
    // With a null new action, sigaction only reports the present one.
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return; // started with the interrupt ignored, as a background job is: keep it so
    struct sigaction ending {};
    ending.sa_handler = endOnInterrupt;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGINT, &ending, nullptr);
}

} // namespace

std::int16_t errorNumberFor(int hostError, Direction direction)
{
    // A code without a row, even 0, would end as 162, so callers sort out 0 first.
    for (const ErrorMapping& mapping : errorMappings)
        if (mapping.hostError == hostError)
            return direction == Direction::Reading ? mapping.whenReading : mapping.whenWriting;
    return failure::generalFailure;
}

// The entries go by position: openExisting and createOrTruncate have the same signature, so
// swapping them would still compile.
Calls calls = {openExisting, createOrTruncate, readBlock,   writeBlock,
               closeHandle,  writeConsole,     exitProcess, takeOverSignals};

} // namespace textfiles::host
