// The Windows host's table from the system's error codes onto the layer's
// numbers. Windows keeps DOS's codes for the refusals that opening meets,
// so codes below 100 pass through unchanged (2, 3, 4 and 5 among them);
// disk-full and device faults get the layer's own numbers, and any other
// code that the table does not name is a general failure. The way the data
// flows makes no difference here: Windows tells a read fault from a write
// fault by itself.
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
    {ERROR_DISK_FULL, failure::diskFull},      {ERROR_HANDLE_DISK_FULL, failure::diskFull},
    {ERROR_FILE_TOO_LARGE, failure::diskFull}, {ERROR_WRITE_PROTECT, failure::writeProtected},
    {ERROR_NOT_READY, failure::driveNotReady}, {ERROR_WRITE_FAULT, failure::writeFault},
    {ERROR_READ_FAULT, failure::readFault},    {ERROR_GEN_FAILURE, failure::generalFailure},
};

constexpr DWORD firstCodeOfOurOwn = 100;

} // namespace

std::int16_t errorNumberFor(platform::ErrorCode code, Direction)
{
    for (const ErrorMapping& mapping : errorMappings)
        if (mapping.hostError == static_cast<DWORD>(code))
            return mapping.number;
    return code > 0 && static_cast<DWORD>(code) < firstCodeOfOurOwn ? static_cast<std::int16_t>(code)
                                                                    : failure::generalFailure;
}

} // namespace textfiles::host
