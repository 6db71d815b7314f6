// The guarded text files on Windows, through the Win32 API. Windows keeps
// DOS's numbers for the refusals that opening meets, so they pass through;
// disk-full and device faults get the layer's own numbers.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host_win32.h"
#include "systemfiles.h"
#include "textfiles/textfiles.h"

namespace textfiles::host {

namespace {

struct ErrorMapping {
    DWORD hostError;
    std::int16_t number;
};

constexpr ErrorMapping errorMappings[] = {
    {ERROR_DISK_FULL, failure::diskFull},      {ERROR_HANDLE_DISK_FULL, failure::diskFull},
    {ERROR_FILE_TOO_LARGE, failure::diskFull}, {ERROR_WRITE_PROTECT, failure::writeProtected},
    {ERROR_NOT_READY, failure::driveNotReady}, {ERROR_WRITE_FAULT, failure::writeFault},
    {ERROR_READ_FAULT, failure::readFault},    {ERROR_GEN_FAILURE, failure::generalFailure},
};

// Codes below 100 are DOS's own and pass unchanged (2, 3, 4 and 5 among
// them); any other code that the table does not name is a general failure.
constexpr DWORD firstCodeOfOurOwn = 100;

std::int16_t numberOrZero(systemfiles::ErrorCode code) { return code == 0 ? 0 : errorNumberFor(code); }

std::int16_t openExisting(const char* name, Handle* handle)
{
    Handle opened = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.openExisting(name, opened);
    *handle = opened;
    return numberOrZero(refusal);
}

std::int16_t createOrTruncate(const char* name, Handle* handle)
{
    Handle created = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.createOrTruncate(name, created);
    *handle = created;
    return numberOrZero(refusal);
}

std::int16_t readBlock(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got)
{
    std::int32_t count = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.readSome(handle, into, size, count);
    *got = count;
    return numberOrZero(refusal);
}

std::int16_t writeBlock(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put)
{
    std::int32_t count = 0;
    const systemfiles::ErrorCode refusal = systemfiles::calls.writeAll(handle, from, size, count);
    *put = count;
    return numberOrZero(refusal);
}

std::int16_t closeHandle(Handle handle, Direction) { return numberOrZero(systemfiles::calls.close(handle)); }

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

void takeOverSignals()
{
    systemfiles::keepFailuresAsErrors();
    SetConsoleCtrlHandler(endOnInterrupt, TRUE);
}

} // namespace

std::int16_t errorNumberFor(systemfiles::ErrorCode code)
{
    for (const ErrorMapping& mapping : errorMappings)
        if (mapping.hostError == static_cast<DWORD>(code))
            return mapping.number;
    return code > 0 && static_cast<DWORD>(code) < firstCodeOfOurOwn ? static_cast<std::int16_t>(code)
                                                                    : failure::generalFailure;
}

Calls calls = {openExisting, createOrTruncate, readBlock,   writeBlock,
               closeHandle,  writeConsole,     exitProcess, takeOverSignals};

} // namespace textfiles::host
