// The guarded text files' calls to the host, the same on every host: each
// passes to the platform's rules for files and numbers what the host
// refused.
#include "host.h"

#include "textfiles/textfiles.h"

namespace textfiles::host {

namespace {

std::int16_t numberOrZero(platform::ErrorCode code, Direction direction)
{
    return code == 0 ? 0 : errorNumberFor(code, direction);
}

} // namespace

std::int16_t openExisting(const char* name, Handle* handle)
{
    Handle opened = 0;
    const std::int16_t number = numberOrZero(platform::openExisting(name, opened), Direction::Reading);
    *handle = opened;
    // A host may call a file missing whose folder is missing too; for DOS a
    // file is not found only where its folder is.
    if (number == failure::fileNotFound && !platform::folderExists(name))
        return failure::pathNotFound;
    return number;
}

std::int16_t createOrTruncate(const char* name, Handle* handle)
{
    Handle created = 0;
    const std::int16_t number = numberOrZero(platform::createOrTruncate(name, created), Direction::Writing);
    *handle = created;
    return number;
}

std::int16_t read(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got)
{
    std::int32_t count = 0;
    const std::int16_t number = numberOrZero(platform::readSome(handle, into, size, count), Direction::Reading);
    *got = count;
    return number;
}

std::int16_t write(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put)
{
    std::int32_t count = 0;
    const std::int16_t number = numberOrZero(platform::writeAll(handle, from, size, count), Direction::Writing);
    *put = count;
    return number;
}

std::int16_t close(Handle handle, Direction direction) { return numberOrZero(platform::close(handle), direction); }

} // namespace textfiles::host
