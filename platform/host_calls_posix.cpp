// The host calls on a POSIX system.
#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_calls.h"
#include "zeroed_room.h"

namespace platform {

namespace {

constexpr int readFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
constexpr int writeFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
constexpr mode_t ordinaryFile = 0666;
constexpr mode_t anyWritePermission = S_IWUSR | S_IWGRP | S_IWOTH;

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
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *left != '\0' && *right != '\0'; ++left, ++right)
        if (lower(*left) != lower(*right))
            return false;
    return *left == *right;
}

// The entry of the name's folder that matches its last part ignoring ASCII
// letter case: the one file among the matches, or else the one match if it
// is a folder; empty if there is none or the choice is not one.
std::string onlyMatchIgnoringCase(const std::string& name)
{
    const std::string folder = folderOf(name);
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? std::string() : folder + "/";
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return {};
    std::string file;
    std::string any;
    int files = 0;
    int matches = 0;
    while (const dirent* entry = readdir(entries)) {
        if (!sameIgnoringCase(entry->d_name, last.c_str()))
            continue;
        const std::string path = prefix + entry->d_name;
        struct stat status {};
        const bool isFolder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        if (++matches == 1)
            any = path;
        if (!isFolder && ++files == 1)
            file = path;
    }
    closedir(entries);
    if (files == 1)
        return file;
    return files == 0 && matches == 1 ? any : std::string();
}

int openRetrying(const char* name, int flags, mode_t mode = 0)
{
    int descriptor = -1;
    do
        descriptor = ::open(name, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// An existing file opened for writing: refused if it is read-only, emptied
// if it is a file (a device or a pipe has nothing to cut).
ErrorCode takeExistingForWriting(int descriptor, Handle& handle)
{
    struct stat status {};
    ErrorCode refusal = fstat(descriptor, &status) != 0 ? errno : 0;
    if (refusal == 0 && S_ISREG(status.st_mode)) {
        if ((status.st_mode & anyWritePermission) == 0)
            refusal = EACCES;
        else if (ftruncate(descriptor, 0) != 0)
            refusal = errno;
    }
    if (refusal != 0) {
        ::close(descriptor);
        return refusal;
    }
    handle = descriptor;
    return 0;
}

ErrorCode openExisting(const char* name, Handle& handle)
{
    int descriptor = openRetrying(name, readFlags);
    if (descriptor < 0) {
        const ErrorCode refusal = errno;
        if (refusal != ENOENT)
            return refusal;
        const std::string match = onlyMatchIgnoringCase(name);
        if (match.empty())
            return refusal;
        descriptor = openRetrying(match.c_str(), readFlags);
        if (descriptor < 0)
            return errno;
    }
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return EISDIR;
    }
    handle = descriptor;
    return 0;
}

// A new file needs no check, so it is made with O_EXCL; only when a file is
// there already is it opened as it is, looked at, and then emptied.
ErrorCode createOrTruncate(const char* name, Handle& handle)
{
    const int created = openRetrying(name, writeFlags | O_CREAT | O_EXCL, ordinaryFile);
    if (created >= 0) {
        handle = created;
        return 0;
    }
    if (errno != EEXIST)
        return errno;
    const int existing = openRetrying(name, writeFlags);
    if (existing >= 0)
        return takeExistingForWriting(existing, handle);
    if (errno != ENOENT)
        return errno;
    // A link to nothing, or a file that went away in between: made as any
    // new file is.
    const int made = openRetrying(name, writeFlags | O_CREAT | O_TRUNC, ordinaryFile);
    if (made < 0)
        return errno;
    handle = made;
    return 0;
}

ErrorCode readSome(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    ssize_t count = 0;
    do
        count = ::read(static_cast<int>(handle), into, static_cast<std::size_t>(size));
    while (count < 0 && errno == EINTR);
    if (count < 0) {
        got = 0;
        return errno;
    }
    got = static_cast<std::int32_t>(count);
    return 0;
}

ErrorCode writeAll(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put)
{
    std::int32_t written = 0;
    while (written < size) {
        const ssize_t count =
            ::write(static_cast<int>(handle), from + written, static_cast<std::size_t>(size - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            put = written;
            return errno;
        }
        if (count == 0)
            break;
        written += static_cast<std::int32_t>(count);
    }
    put = written;
    return 0;
}

// After EINTR the descriptor is gone on Linux; nothing is left to retry.
ErrorCode close(Handle handle) { return ::close(static_cast<int>(handle)) != 0 && errno != EINTR ? errno : 0; }

bool sizeOf(Handle handle, std::uint64_t& size)
{
    struct stat status {};
    if (fstat(static_cast<int>(handle), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

ErrorCode readAt(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    ssize_t count = 0;
    do
        count = ::pread(static_cast<int>(handle), into, static_cast<std::size_t>(size), static_cast<off_t>(offset));
    while (count < 0 && errno == EINTR);
    if (count < 0) {
        got = 0;
        return errno;
    }
    got = static_cast<std::int32_t>(count);
    return 0;
}

std::string textOf(const std::string& path)
{
    char text[4096] = {};
    const int file = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    const ssize_t got = ::read(file, text, sizeof text - 1);
    ::close(file);
    return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

// The decimal number at the start of `text` (after white space), and
// `text` moved past it; false where none stands there or it is out of
// range.
bool takeNumber(const char*& text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    if (end == text || errno != 0)
        return false;
    text = end;
    return true;
}

// Whole processors for a quota of processor time over a period, rounded
// up; UINT_MAX for none.
unsigned processorsOfQuota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return UINT_MAX;
    return static_cast<unsigned>(std::min<long long>((quota + period - 1) / period, UINT_MAX));
}

// The least quota of processor time of the process's cgroup and the
// cgroups above it. In version 2 each holds "cpu.max" ("QUOTA PERIOD", or
// "max PERIOD" for none); in version 1 the cpu controller's group holds
// "cpu.cfs_quota_us" (-1 for none) and "cpu.cfs_period_us". The groups are
// named in /proc/self/cgroup, under /sys/fs/cgroup.
unsigned cgroupProcessorLimit()
{
    const std::string groups = textOf("/proc/self/cgroup");
    unsigned limit = UINT_MAX;
    std::size_t lineStart = 0;
    while (lineStart < groups.size()) {
        std::size_t lineEnd = groups.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = groups.size();
        const std::string line = groups.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::size_t firstColon = line.find(':');
        const std::size_t secondColon = line.find(':', firstColon + 1);
        if (firstColon == std::string::npos || secondColon == std::string::npos)
            continue;
        const std::string controllers = line.substr(firstColon + 1, secondColon - firstColon - 1);
        std::string path = line.substr(secondColon + 1);
        const bool version2 = line.compare(0, firstColon, "0") == 0 && controllers.empty();
        const bool version1Cpu = (',' + controllers + ',').find(",cpu,") != std::string::npos;
        if (!version2 && !version1Cpu)
            continue;
        const std::string root = version2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + controllers;
        for (;;) {
            long long quota = -1;
            long long period = 0;
            if (version2) {
                const std::string both = textOf(root + path + "/cpu.max");
                const char* at = both.c_str();
                if (!takeNumber(at, quota) || !takeNumber(at, period))
                    quota = -1;
            } else {
                const std::string quotaText = textOf(root + path + "/cpu.cfs_quota_us");
                const std::string periodText = textOf(root + path + "/cpu.cfs_period_us");
                const char* quotaAt = quotaText.c_str();
                const char* periodAt = periodText.c_str();
                if (!takeNumber(quotaAt, quota) || !takeNumber(periodAt, period))
                    quota = -1;
            }
            limit = std::min(limit, processorsOfQuota(quota, period));
            if (path.empty() || path == "/")
                break;
            path.resize(path.rfind('/'));
        }
    }
    return limit;
}

unsigned processorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned inMask = 1;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        inMask = static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
    return std::max(1U, std::min(inMask, cgroupProcessorLimit()));
}

ErrorCode seekToStart(Handle handle) { return lseek(static_cast<int>(handle), 0, SEEK_SET) == 0 ? 0 : errno; }

bool folderExists(const char* name)
{
    struct stat status {};
    return stat(folderOf(name).c_str(), &status) == 0;
}

void writeConsole(ConsoleStream stream, const char* text, std::int32_t size)
{
    const int descriptor = stream == ConsoleStream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (size > 0) {
        const ssize_t count = ::write(descriptor, text, static_cast<std::size_t>(size));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        text += count;
        size -= static_cast<std::int32_t>(count);
    }
}

const char* describe(ErrorCode code) { return std::strerror(code); }

void exitProcess(int status) { std::exit(status); }

// open() gives the lowest free descriptor, so while 0, 1 and 2 are looked
// at in turn, opening the null device fills the one found closed (the
// technique of the C library's own check for set-user-ID programs). Where
// the null device cannot be opened there is nothing better to put there.
void openMissingStandardStreams()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = openRetrying("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        assert(opened < 0 || opened == descriptor);
        (void)opened;
    }
}

void keepFailuresAsErrors()
{
    (void)signal(SIGPIPE, SIG_IGN);
    (void)signal(SIGXFSZ, SIG_IGN);
}

void exitOnInterrupt(int) { _exit(255); }

void endOnInterrupt()
{
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return; // started with the interrupt ignored, as a background job is: keep it so
    struct sigaction ending {};
    ending.sa_handler = exitOnInterrupt;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGINT, &ending, nullptr);
}

} // namespace

Calls calls = {
    .openExisting = openExisting,
    .createOrTruncate = createOrTruncate,
    .readSome = readSome,
    .writeAll = writeAll,
    .close = close,
    .sizeOf = sizeOf,
    .readAt = readAt,
    .processorsAvailable = processorsAvailable,
    .seekToStart = seekToStart,
    .folderExists = folderExists,
    .takeZeroedRoom = memory::takeZeroedRoom,
    .giveBackZeroedRoom = memory::giveBackZeroedRoom,
    .writeConsole = writeConsole,
    .describe = describe,
    .exitProcess = exitProcess,
    .openMissingStandardStreams = openMissingStandardStreams,
    .keepFailuresAsErrors = keepFailuresAsErrors,
    .endOnInterrupt = endOnInterrupt,
};

const ErrorCode diskFull = ENOSPC;
const char* const messageLineEnd = "\n";

} // namespace platform
