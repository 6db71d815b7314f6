// The host calls on Windows, through the Win32 API. Windows itself finds a
// file whatever the letter case of its name, so that rule needs nothing
// here.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

#include "host_calls.h"
#include "zeroed_room.h"

namespace platform {

namespace {

// A handle is kept as its own bytes, so that no pointer is made from an
// integer.
HANDLE handleOf(Handle handle)
{
    static_assert(sizeof(HANDLE) == sizeof(Handle));
    HANDLE system = nullptr;
    std::memcpy(&system, &handle, sizeof system);
    return system;
}

ErrorCode opened(HANDLE handle, Handle& into)
{
    if (handle == INVALID_HANDLE_VALUE)
        return static_cast<ErrorCode>(GetLastError());
    into = reinterpret_cast<Handle>(handle);
    return 0;
}

ErrorCode openExisting(const char* name, Handle& handle)
{
    return opened(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  handle);
}

// Windows refuses to write a read-only file by itself; the attribute is
// looked at first so that the rule holds also where the system would let
// the writer pass (Wine, run by a privileged user).
ErrorCode createOrTruncate(const char* name, Handle& handle)
{
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return ERROR_ACCESS_DENIED;
    return opened(
        CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
        handle);
}

ErrorCode readSome(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    DWORD count = 0;
    got = 0;
    if (!ReadFile(handleOf(handle), into, static_cast<DWORD>(size), &count, nullptr)) {
        const DWORD code = GetLastError();
        // A pipe whose writer has gone is at its end.
        return code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF ? 0 : static_cast<ErrorCode>(code);
    }
    got = static_cast<std::int32_t>(count);
    return 0;
}

ErrorCode writeAll(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put)
{
    std::int32_t written = 0;
    while (written < size) {
        DWORD count = 0;
        if (!WriteFile(handleOf(handle), from + written, static_cast<DWORD>(size - written), &count, nullptr)) {
            put = written;
            return static_cast<ErrorCode>(GetLastError());
        }
        if (count == 0)
            break;
        written += static_cast<std::int32_t>(count);
    }
    put = written;
    return 0;
}

ErrorCode close(Handle handle) { return CloseHandle(handleOf(handle)) ? 0 : static_cast<ErrorCode>(GetLastError()); }

bool sizeOf(Handle handle, std::uint64_t& size)
{
    LARGE_INTEGER length{};
    if (GetFileType(handleOf(handle)) != FILE_TYPE_DISK || !GetFileSizeEx(handleOf(handle), &length))
        return false;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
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

// The processors of the process's affinity mask.
unsigned processorsAvailable()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 1;
    unsigned count = 0;
    for (; process != 0; process &= process - 1)
        ++count;
    return count > 0 ? count : 1;
}

ErrorCode seekToStart(Handle handle)
{
    const LARGE_INTEGER start{};
    if (GetFileType(handleOf(handle)) != FILE_TYPE_DISK)
        return ERROR_SEEK_ON_DEVICE;
    return SetFilePointerEx(handleOf(handle), start, nullptr, FILE_BEGIN) ? 0 : static_cast<ErrorCode>(GetLastError());
}

bool folderExists(const char* name)
{
    const std::string path = name;
    const std::size_t separator = path.find_last_of("\\/:");
    if (separator == std::string::npos)
        return true;
    const std::string folder = path.substr(0, separator + 1);
    return GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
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

void writeConsole(ConsoleStream stream, const char* text, std::int32_t size)
{
    HANDLE console = GetStdHandle(stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    while (size > 0) {
        DWORD count = 0;
        if (!WriteFile(console, text, static_cast<DWORD>(size), &count, nullptr) || count == 0)
            return;
        text += count;
        size -= static_cast<std::int32_t>(count);
    }
}

void exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

// Nothing to do on Windows: the standard handles are values the process
// keeps aside (GetStdHandle), not the lowest free numbers as POSIX
// descriptors are, so a file opened later never becomes one of them. A
// standard handle that is missing stays missing; writing to it fails and is
// ignored.
void openMissingStandardStreams() {}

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

const ErrorCode diskFull = ERROR_DISK_FULL;
// The C runtime wrote messages to the console in text mode, which ends a
// line with CR LF.
const char* const messageLineEnd = "\r\n";

} // namespace platform
