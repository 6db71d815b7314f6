// The raw host calls on Windows: one Win32 call each (two where the first
// only tells whether the second applies).
// rand_s is declared only where this is defined before the C library's
// headers.
#define _CRT_RAND_S // NOLINT(bugprone-reserved-identifier): the C library's own switch
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <process.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host_calls.h"

namespace platform {

namespace {

// A handle kept as an integer, taken back as its own bytes, so that no
// pointer is made from an integer.
template <typename Integer>
HANDLE handleOf(Integer handle)
{
    static_assert(sizeof(HANDLE) == sizeof(Integer));
    HANDLE system = nullptr;
    std::memcpy(&system, &handle, sizeof system);
    return system;
}

ErrorCode lastError() { return static_cast<ErrorCode>(GetLastError()); }

// CreateFileA's access, sharing and disposition for each OpenMode, in its
// order. A file open to write is shared for reading only, as a DOS file
// was; the null device is shared for everything.
struct OpenForm {
    DWORD access;
    DWORD sharing;
    DWORD disposition;
};
constexpr DWORD sharedForReading = FILE_SHARE_READ;
constexpr DWORD sharedForAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr OpenForm openForms[] = {
    {GENERIC_READ, sharedForAll, OPEN_EXISTING},      // Read
    {GENERIC_WRITE, sharedForReading, OPEN_EXISTING}, // Write
    {GENERIC_WRITE, sharedForReading, CREATE_NEW},    // CreateNew
    {GENERIC_WRITE, sharedForReading, CREATE_ALWAYS}, // CreateOrTruncate
    {GENERIC_READ, sharedForAll, OPEN_EXISTING},      // ReadAsStandardStream
    {GENERIC_WRITE, sharedForAll, OPEN_EXISTING},     // WriteAsStandardStream
};

bool keptAcrossPrograms(OpenMode mode)
{
    return mode == OpenMode::ReadAsStandardStream || mode == OpenMode::WriteAsStandardStream;
}

ErrorCode openFile(const char* name, OpenMode mode, Handle& handle)
{
    const OpenForm& form = openForms[static_cast<int>(mode)];
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE opened = CreateFileA(name, form.access, form.sharing, keptAcrossPrograms(mode) ? &inherited : nullptr,
                                form.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return lastError();
    handle = reinterpret_cast<Handle>(opened);
    return 0;
}

ErrorCode close(Handle handle) { return CloseHandle(handleOf(handle)) ? 0 : lastError(); }

// A pipe whose writer has gone is at its end, as a file is.
ErrorCode read(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    DWORD count = 0;
    got = 0;
    if (!ReadFile(handleOf(handle), into, static_cast<DWORD>(size), &count, nullptr)) {
        const DWORD code = GetLastError();
        return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : static_cast<ErrorCode>(code);
    }
    got = static_cast<std::int32_t>(count);
    return 0;
}

ErrorCode readAt(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    got = 0;
    if (GetFileType(handleOf(handle)) != FILE_TYPE_DISK)
        return ERROR_SEEK_ON_DEVICE;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    if (!ReadFile(handleOf(handle), into, static_cast<DWORD>(size), &count, &at)) {
        const DWORD code = GetLastError();
        return code == ERROR_HANDLE_EOF ? 0 : static_cast<ErrorCode>(code);
    }
    got = static_cast<std::int32_t>(count);
    return 0;
}

ErrorCode write(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put)
{
    DWORD count = 0;
    const bool written = WriteFile(handleOf(handle), from, static_cast<DWORD>(size), &count, nullptr);
    put = written ? static_cast<std::int32_t>(count) : 0;
    return written ? 0 : lastError();
}

// Only a disk file has a position that moves: for a pipe or a device the
// move would be undefined.
ErrorCode seekToStart(Handle handle)
{
    const LARGE_INTEGER start{};
    if (GetFileType(handleOf(handle)) != FILE_TYPE_DISK)
        return ERROR_SEEK_ON_DEVICE;
    return SetFilePointerEx(handleOf(handle), start, nullptr, FILE_BEGIN) ? 0 : lastError();
}

ErrorCode truncate(Handle handle)
{
    FILE_END_OF_FILE_INFO end{};
    return SetFileInformationByHandle(handleOf(handle), FileEndOfFileInfo, &end, sizeof end) ? 0 : lastError();
}

// Windows' own create refuses to overwrite a hidden or a system file with
// ordinary attributes, as it refuses a read-only one.
constexpr DWORD refusingWrites = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

FileStatus statusFrom(DWORD attributes)
{
    FileStatus told;
    told.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
    told.readOnly = (attributes & refusingWrites) != 0;
    return told;
}

// A pipe or a device is told by its type alone.
ErrorCode statusOf(Handle handle, FileStatus& status)
{
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(handleOf(handle));
    if (type != FILE_TYPE_DISK) {
        if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
            return lastError();
        status = FileStatus{};
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handleOf(handle), &information))
        return lastError();
    status = statusFrom(information.dwFileAttributes);
    status.size = static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    return 0;
}

ErrorCode statusOfName(const char* name, FileStatus& status)
{
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    status = statusFrom(attributes);
    return 0;
}

// Windows finds names ignoring letter case by itself (namesIgnoreLetterCase),
// so no folder is ever listed here.
ErrorCode openFolder(const char*, FolderHandle&) { return ERROR_NOT_SUPPORTED; }
ErrorCode nextEntry(FolderHandle, const char*& name)
{
    name = nullptr;
    return ERROR_NOT_SUPPORTED;
}
void closeFolder(FolderHandle) {}

Handle standardHandle(StandardStream stream)
{
    const DWORD which = stream == StandardStream::Input    ? STD_INPUT_HANDLE
                        : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                           : STD_ERROR_HANDLE;
    return reinterpret_cast<Handle>(GetStdHandle(which));
}

void* mapRoom(std::size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

void unmapRoom(void* room, std::size_t /*bytes*/) { (void)VirtualFree(room, 0, MEM_RELEASE); }

void adviseLargePages(void*, std::size_t) {}

void* takeHeapRoom(std::size_t bytes) { return std::calloc(bytes, 1); }

void giveBackHeapRoom(void* room) { std::free(room); }

ErrorCode fillWithEntropy(void* into, std::size_t bytes)
{
    auto* const bytesInto = static_cast<unsigned char*>(into);
    for (std::size_t at = 0; at < bytes; at += sizeof(unsigned)) {
        unsigned drawn = 0;
        if (rand_s(&drawn) != 0)
            return ERROR_GEN_FAILURE;
        for (std::size_t byte = 0; byte < sizeof drawn && at + byte < bytes; ++byte)
            bytesInto[at + byte] = static_cast<unsigned char>(drawn >> (8 * byte));
    }
    return 0;
}

unsigned __stdcall runThread(void* start) noexcept
{
    const ThreadStart& begun = *static_cast<ThreadStart*>(start);
    begun.run(begun.context);
    return 0;
}

ErrorCode startThread(ThreadStart& start, ThreadHandle& thread)
{
    const std::uintptr_t started =
        _beginthreadex(nullptr, static_cast<unsigned>(std::min<std::size_t>(start.stackBytes, UINT_MAX)), runThread,
                       &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (started == 0)
        return GetLastError() != NO_ERROR ? lastError() : ERROR_NOT_ENOUGH_MEMORY;
    thread = started;
    return 0;
}

void joinThread(ThreadHandle thread)
{
    HANDLE handle = handleOf(thread);
    (void)WaitForSingleObject(handle, INFINITE);
    (void)CloseHandle(handle);
}

void yieldProcessor() { (void)SwitchToThread(); }

unsigned processorsInAffinity()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 0;
    unsigned count = 0;
    for (; process != 0; process &= process - 1)
        ++count;
    return count;
}

const char* describe(ErrorCode code)
{
    static char text[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
    if (length == 0)
        return "unknown error";
    // The system's text ends with a line end of its own.
    for (DWORD end = length; end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == '.');)
        text[--end] = '\0';
    return text;
}

void exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

// There are no signals to keep; but a drive that is not ready must fail the
// call rather than ask the user what to do.
void keepFailuresAsErrors() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

// Runs on a thread of its own when the user presses Ctrl-C or Ctrl-Break.
// A program started with Ctrl-C ignored is not called for it.
BOOL WINAPI exitOnInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    ExitProcess(255);
}

void endOnInterrupt() { SetConsoleCtrlHandler(exitOnInterrupt, TRUE); }

} // namespace

Calls calls = {
    .openFile = openFile,
    .close = close,
    .read = read,
    .readAt = readAt,
    .write = write,
    .seekToStart = seekToStart,
    .truncate = truncate,
    .statusOf = statusOf,
    .statusOfName = statusOfName,
    .openFolder = openFolder,
    .nextEntry = nextEntry,
    .closeFolder = closeFolder,
    .standardHandle = standardHandle,
    .mapRoom = mapRoom,
    .unmapRoom = unmapRoom,
    .adviseLargePages = adviseLargePages,
    .takeHeapRoom = takeHeapRoom,
    .giveBackHeapRoom = giveBackHeapRoom,
    .fillWithEntropy = fillWithEntropy,
    .startThread = startThread,
    .joinThread = joinThread,
    .yieldProcessor = yieldProcessor,
    .processorsInAffinity = processorsInAffinity,
    .describe = describe,
    .exitProcess = exitProcess,
    .keepFailuresAsErrors = keepFailuresAsErrors,
    .endOnInterrupt = endOnInterrupt,
};

// No Win32 call gives this code: Windows' calls are not interrupted.
const ErrorCode interrupted = -1;
const ErrorCode notFound = ERROR_FILE_NOT_FOUND;
const ErrorCode alreadyExists = ERROR_FILE_EXISTS;
const ErrorCode accessDenied = ERROR_ACCESS_DENIED;
const ErrorCode isAFolder = ERROR_ACCESS_DENIED;
const ErrorCode notOpen = ERROR_INVALID_HANDLE;
const ErrorCode diskFull = ERROR_DISK_FULL;
const bool namesIgnoreLetterCase = true;
// The standard handles are values the process keeps aside (GetStdHandle),
// not the lowest free numbers as POSIX descriptors are, so a file opened
// later never becomes one of them. A standard handle that is missing stays
// missing; writing to it fails and is ignored.
const bool standardStreamsAreLowestNumbers = false;
const char* const folderSeparators = "\\/:";
const char* const nullDevice = "NUL";
const std::size_t largePageBytes = 0;
// The C runtime wrote messages to the console in text mode, which ends a
// line with CR LF.
const char* const messageLineEnd = "\r\n";
const char* const controlGroupList = nullptr;
const char* const controlGroupFolder = nullptr;

} // namespace platform
