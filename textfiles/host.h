// The guarded text files' calls to the host: the file calls of the
// platform's rules above the table of host calls (host_policy.h), each with
// the host's own code for a refusal turned into one of the layer's error
// numbers (textfiles.h), or 0. The calls (host.cpp) are the same on every
// host; only the table from the host's codes to the numbers is the host's
// own (error_numbers_posix.cpp, error_numbers_win32.cpp): that table is
// where an error mapping is changed.
#pragma once

#include <cstdint>

#include "host_policy.h"

namespace textfiles::host {

using platform::Handle;

// Which way a file's data flows; on POSIX it decides how an I/O error is
// numbered.
enum class Direction : std::uint8_t { Reading, Writing };

// The layer's number for a code other than 0 that the host gave a call on
// a file flowing `direction`: the host's table.
std::int16_t errorNumberFor(platform::ErrorCode code, Direction direction);

// Opens an existing file with read access only.
std::int16_t openExisting(const char* name, Handle* handle);
// Creates a file with ordinary attributes, or cuts an existing one to 0.
std::int16_t createOrTruncate(const char* name, Handle* handle);
// Reads up to `size` bytes; 0 in *got is the end of the file.
std::int16_t read(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got);
// Writes `size` bytes; *put tells how many the file took.
std::int16_t write(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t* put);
std::int16_t close(Handle handle, Direction direction);

} // namespace textfiles::host
