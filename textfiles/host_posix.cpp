// The guarded text files on a POSIX system.
#include "host_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "textfiles/textfiles.h"

namespace textfiles::host {

namespace {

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

// The folder part of a name: "." for a name without one.
std::string folderOf(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

bool sameIgnoringCase(const char* left, const char* right)
{
    for (; *left != '\0' && *right != '\0'; ++left, ++right) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*left) != lower(*right))
            return false;
    }
    return *left == *right;
}

// The one entry of the name's folder that matches its last part ignoring
// ASCII letter case; empty if there is none or more than one.
std::string onlyMatchIgnoringCase(const std::string& name)
{
    const std::string folder = folderOf(name);
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return {};
    std::string match;
    int matches = 0;
    while (const dirent* entry = readdir(entries)) {
        if (sameIgnoringCase(entry->d_name, last.c_str()) && ++matches == 1)
            match = entry->d_name;
    }
    closedir(entries);
    if (matches != 1)
        return {};
    return folder == "." && slash == std::string::npos ? match : folder + "/" + match;
}

int openRetrying(const char* name, int flags, mode_t mode = 0)
{
    int descriptor = -1;
    do
        descriptor = ::open(name, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

std::int16_t openExisting(const char* name, Handle* handle)
{
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    int descriptor = openRetrying(name, flags);
    if (descriptor < 0) {
        int refusal = errno;
        if (refusal == ENOENT) {
            const std::string match = onlyMatchIgnoringCase(name);
            if (!match.empty()) {
                descriptor = openRetrying(match.c_str(), flags);
                if (descriptor < 0)
                    refusal = errno;
            }
            struct stat folder {};
            if (descriptor < 0 && refusal == ENOENT && stat(folderOf(name).c_str(), &folder) != 0)
                refusal = ENOTDIR; // a folder on the path is missing
        }
        if (descriptor < 0)
            return errorNumberFor(refusal, Direction::Reading);
    }
    // A folder opens on POSIX, but is no file to read.
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return failure::accessDenied;
    }
    *handle = descriptor;
    return 0;
}

std::int16_t createOrTruncate(const char* name, Handle* handle)
{
    const int descriptor = openRetrying(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (descriptor < 0)
        return errorNumberFor(errno, Direction::Writing);
    *handle = descriptor;
    return 0;
}

std::int16_t readBlock(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got)
{
    ssize_t count = 0;
    do
        count = ::read(static_cast<int>(handle), into, static_cast<std::size_t>(size));
    while (count < 0 && errno == EINTR);
    if (count < 0) {
        *got = 0;
        return errorNumberFor(errno, Direction::Reading);
    }
    *got = static_cast<std::int32_t>(count);
    return 0;
}

// Writes everything it can: a short count from the system is retried, and
// only a write that takes nothing ends it early.
std::int16_t writeBlock(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put)
{
    std::int32_t written = 0;
    while (written < size) {
        const ssize_t count =
            ::write(static_cast<int>(handle), from + written, static_cast<std::size_t>(size - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *put = written;
            return errorNumberFor(errno, Direction::Writing);
        }
        if (count == 0)
            break;
        written += static_cast<std::int32_t>(count);
    }
    *put = written;
    return 0;
}

std::int16_t closeHandle(Handle handle, Direction direction)
{
    // After EINTR the descriptor is gone on Linux; nothing is left to retry.
    if (::close(static_cast<int>(handle)) != 0 && errno != EINTR)
        return errorNumberFor(errno, direction);
    return 0;
}

void writeConsole(const char* text, std::int32_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(STDOUT_FILENO, text, static_cast<std::size_t>(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        text += count;
        size -= static_cast<std::int32_t>(count);
    }
}

void exitProcess(int status) { std::exit(status); }

void endOnInterrupt(int) { _exit(255); }

void takeOverInterrupt()
{
    struct sigaction current {};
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
    for (const ErrorMapping& mapping : errorMappings)
        if (mapping.hostError == hostError)
            return direction == Direction::Reading ? mapping.whenReading : mapping.whenWriting;
    return failure::generalFailure;
}

Calls calls = {openExisting, createOrTruncate, readBlock,   writeBlock,
               closeHandle,  writeConsole,     exitProcess, takeOverInterrupt};

} // namespace textfiles::host
