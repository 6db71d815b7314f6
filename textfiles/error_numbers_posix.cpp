// The POSIX host's table from errno onto the layer's error numbers. An
// errno that the table does not name is a general failure.
#include <cerrno>

#include "host.h"
#include "textfiles/textfiles.h"

namespace textfiles::host {

namespace {

struct ErrorMapping {
    platform::ErrorCode hostError;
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

} // namespace

std::int16_t errorNumberFor(platform::ErrorCode code, Direction direction)
{
    for (const ErrorMapping& mapping : errorMappings)
        if (mapping.hostError == code)
            return direction == Direction::Reading ? mapping.whenReading : mapping.whenWriting;
    return failure::generalFailure;
}

} // namespace textfiles::host
