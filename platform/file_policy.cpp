// The rules for files and the standard streams, above the raw host calls:
// the letter-case lookup, the read-only rule, create-or-truncate by an
// exclusive create first, a folder that is no file to read, whole writes,
// the standard streams put on the null device, and calls made again when a
// signal interrupted them. The same on every host; what differs is the
// host's constants beside the table (host_calls.h).
#include <cassert>
#include <cstring>
#include <string>

#include "host_policy.h"

namespace platform {

namespace {

ErrorCode openRetrying(const char* name, OpenMode mode, Handle& handle)
{
    ErrorCode refusal = 0;
    do
        refusal = calls.openFile(name, mode, handle);
    while (refusal == interrupted);
    return refusal;
}

// The folder part of a name, with the separator that ends it; empty for a
// name without one.
std::string folderOf(const std::string& name)
{
    const std::size_t separator = name.find_last_of(folderSeparators);
    return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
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
// is a folder; empty if there is none, the choice is not one, or the folder
// cannot be listed to its end (a match may lie in what was not read). A
// match whose status cannot be told counts as a file: opening it tells.
std::string onlyMatchIgnoringCase(const std::string& name)
{
    const std::string folder = folderOf(name);
    const char* const last = name.c_str() + folder.size();
    FolderHandle entries = nullptr;
    if (calls.openFolder(folder.empty() ? "." : folder.c_str(), entries) != 0)
        return {};
    std::string file;
    std::string any;
    int files = 0;
    int matches = 0;
    const char* entry = nullptr;
    ErrorCode listing = 0;
    while ((listing = calls.nextEntry(entries, entry)) == 0 && entry != nullptr) {
        if (!sameIgnoringCase(entry, last))
            continue;
        const std::string path = folder + entry;
        FileStatus status;
        const bool isFolder = calls.statusOfName(path.c_str(), status) == 0 && status.kind == FileKind::Folder;
        if (++matches == 1)
            any = path;
        if (!isFolder && ++files == 1)
            file = path;
    }
    calls.closeFolder(entries);
    if (listing != 0)
        return {};
    if (files == 1)
        return file;
    return files == 0 && matches == 1 ? any : std::string();
}

// An existing file opened for writing: refused if it is read-only, emptied
// if it is a file (a device or a pipe has nothing to cut). Closed again when
// refused; the refusal is what counts, not how the close went.
ErrorCode takeExistingForWriting(Handle handle)
{
    FileStatus status;
    ErrorCode refusal = calls.statusOf(handle, status);
    if (refusal == 0 && status.kind == FileKind::Regular)
        refusal = status.readOnly ? accessDenied : calls.truncate(handle);
    if (refusal != 0)
        (void)calls.close(handle);
    return refusal;
}

} // namespace

// A status that cannot be told leaves the file opened: reading it tells.
ErrorCode openExisting(const char* name, Handle& handle)
{
    Handle opened = 0;
    ErrorCode refusal = openRetrying(name, OpenMode::Read, opened);
    if (refusal == notFound && !namesIgnoreLetterCase) {
        const std::string match = onlyMatchIgnoringCase(name);
        if (!match.empty())
            refusal = openRetrying(match.c_str(), OpenMode::Read, opened);
    }
    if (refusal != 0)
        return refusal;
    FileStatus status;
    if (calls.statusOf(opened, status) == 0 && status.kind == FileKind::Folder) {
        (void)calls.close(opened);
        return isAFolder;
    }
    handle = opened;
    return 0;
}

// A new file needs no check, so it is made by an exclusive create; only
// when a file is there already is it opened as it is, looked at, and then
// emptied. Where the name names nothing by then (a link to nothing, or a
// file that went away in between), it is made as any new file is.
ErrorCode openAsNamed(const char* name, Handle& handle) { return openRetrying(name, OpenMode::Read, handle); }

ErrorCode createOrTruncate(const char* name, Handle& handle)
{
    Handle opened = 0;
    ErrorCode refusal = openRetrying(name, OpenMode::CreateNew, opened);
    if (refusal == alreadyExists) {
        refusal = openRetrying(name, OpenMode::Write, opened);
        if (refusal == 0)
            refusal = takeExistingForWriting(opened);
        else if (refusal == notFound)
            refusal = openRetrying(name, OpenMode::CreateOrTruncate, opened);
    }
    if (refusal == 0)
        handle = opened;
    return refusal;
}

ErrorCode readSome(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    ErrorCode refusal = 0;
    do
        refusal = calls.read(handle, into, size, got);
    while (refusal == interrupted);
    if (refusal != 0)
        got = 0;
    return refusal;
}

ErrorCode readAt(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    ErrorCode refusal = 0;
    do
        refusal = calls.readAt(handle, offset, into, size, got);
    while (refusal == interrupted);
    if (refusal != 0)
        got = 0;
    return refusal;
}

ErrorCode writeAll(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put)
{
    std::int32_t written = 0;
    while (written < size) {
        std::int32_t count = 0;
        const ErrorCode refusal = calls.write(handle, from + written, size - written, count);
        if (refusal == interrupted)
            continue;
        if (refusal != 0) {
            put = written;
            return refusal;
        }
        if (count == 0)
            break;
        written += count;
    }
    put = written;
    return 0;
}

// After an interrupted close the descriptor is gone on Linux; nothing is
// left to make again.
ErrorCode close(Handle handle)
{
    const ErrorCode refusal = calls.close(handle);
    return refusal == interrupted ? 0 : refusal;
}

bool sizeOf(Handle handle, std::uint64_t& size)
{
    FileStatus status;
    if (calls.statusOf(handle, status) != 0 || status.kind != FileKind::Regular)
        return false;
    size = status.size;
    return true;
}

ErrorCode seekToStart(Handle handle) { return calls.seekToStart(handle); }

bool folderExists(const char* name)
{
    const std::string folder = folderOf(name);
    FileStatus status;
    return calls.statusOfName(folder.empty() ? "." : folder.c_str(), status) == 0;
}

void writeConsole(StandardStream stream, const char* text, std::int32_t size)
{
    std::int32_t put = 0;
    (void)writeAll(calls.standardHandle(stream), reinterpret_cast<const std::uint8_t*>(text), size, put);
}

// An open gives the lowest free descriptor, so while 0, 1 and 2 are looked
// at in turn, opening the null device fills the one found closed (the
// technique of the C library's own check for set-user-ID programs). Where
// the null device cannot be opened there is nothing better to put there.
void openMissingStandardStreams()
{
    if (!standardStreamsAreLowestNumbers)
        return;
    for (const StandardStream stream : {StandardStream::Input, StandardStream::Output, StandardStream::Error}) {
        const Handle standard = calls.standardHandle(stream);
        FileStatus status;
        if (calls.statusOf(standard, status) != notOpen)
            continue;
        Handle opened = -1;
        const OpenMode mode =
            stream == StandardStream::Input ? OpenMode::ReadAsStandardStream : OpenMode::WriteAsStandardStream;
        const ErrorCode refusal = openRetrying(nullDevice, mode, opened);
        assert(refusal != 0 || opened == standard);
        (void)refusal;
    }
}

} // namespace platform
