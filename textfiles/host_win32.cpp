// The guarded text files on Windows, through the Win32 API. Windows keeps
// DOS's numbers for the refusals that opening meets, so they pass through;
// disk-full and device faults get the layer's own numbers.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host.h"
#include "textfiles/textfiles.h"

namespace textfiles::host {

namespace {

struct ErrorMapping {
    DWORD hostError;
    std::int16_t number;
};

constexpr ErrorMapping errorMappings[] = {
    {ERROR_DISK_FULL, failure::diskFull},           {ERROR_HANDLE_DISK_FULL, failure::diskFull},
    {ERROR_WRITE_PROTECT, failure::writeProtected}, {ERROR_NOT_READY, failure::driveNotReady},
    {ERROR_WRITE_FAULT, failure::writeFault},       {ERROR_READ_FAULT, failure::readFault},
    {ERROR_GEN_FAILURE, failure::generalFailure},
};

// Codes below 100 are DOS's own and pass unchanged (2, 3, 4 and 5 among
// them); any other code that the table does not name is a general failure.
constexpr DWORD firstCodeOfOurOwn = 100;

std::int16_t lastErrorNumber()
{
    const DWORD code = GetLastError();
    for (const ErrorMapping& mapping : errorMappings)
        if (mapping.hostError == code)
            return mapping.number;
    return code > 0 && code < firstCodeOfOurOwn ? static_cast<std::int16_t>(code) : failure::generalFailure;
}

HANDLE handleOf(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

std::int16_t opened(HANDLE handle, Handle* into)
{
    if (handle == INVALID_HANDLE_VALUE)
        return lastErrorNumber();
    *into = reinterpret_cast<Handle>(handle);
    return 0;
}

std::int16_t openExisting(const char* name, Handle* handle)
{
    return opened(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  handle);
}

std::int16_t createOrTruncate(const char* name, Handle* handle)
{
    return opened(
        CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
        handle);
}

std::int16_t readBlock(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got)
{
    DWORD count = 0;
    *got = 0;
    if (!ReadFile(handleOf(handle), into, static_cast<DWORD>(size), &count, nullptr)) {
        // A pipe whose writer has gone is at its end.
        if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        return lastErrorNumber();
    }
    *got = static_cast<std::int32_t>(count);
    return 0;
}

// Writes everything it can; only a write that takes nothing ends it early.
std::int16_t writeBlock(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put)
{
    std::int32_t written = 0;
    while (written < size) {
        DWORD count = 0;
        if (!WriteFile(handleOf(handle), from + written, static_cast<DWORD>(size - written), &count, nullptr)) {
            *put = written;
            return lastErrorNumber();
        }
        if (count == 0)
            break;
        written += static_cast<std::int32_t>(count);
    }
    *put = written;
    return 0;
}

std::int16_t closeHandle(Handle handle, Direction) { return CloseHandle(handleOf(handle)) ? 0 : lastErrorNumber(); }

void writeConsole(const char* text, std::int32_t size)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD count = 0;
        if (!WriteFile(output, text, static_cast<DWORD>(size), &count, nullptr) || count == 0)
            return;
        text += count;
        size -= static_cast<std::int32_t>(count);
    }
}

void exitProcess(int status) { ExitProcess(static_cast<UINT>(status)); }

// Runs on a thread of its own when the user presses Ctrl-C or Ctrl-Break.
// A program started with Ctrl-C ignored is not called for it.
BOOL WINAPI endOnInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    ExitProcess(255);
}

void takeOverInterrupt() { SetConsoleCtrlHandler(endOnInterrupt, TRUE); }

} // namespace

Calls calls = {openExisting, createOrTruncate, readBlock,   writeBlock,
               closeHandle,  writeConsole,     exitProcess, takeOverInterrupt};

} // namespace textfiles::host
