// Guarded text files: named files opened for reading or for writing through
// a buffer of their own, with exact rules for reading numbers, characters,
// bounded strings and line ends, and for writing numbers and line ends.
//
// No operation reports a failure to its caller. A failed operation records
// an error number in the program-wide `pendingFailure`; while one is
// pending, reading and writing do nothing (so the first failure of a group
// stands), while opening and closing still run and a failure of their own
// replaces it. The program calls `verifyIo` after every group of operations;
// it stops the program at the first failure with one line on standard output
//
//     Runtime error NNN at SSSS:OOOO.<CR><LF>
//
// and the error number as exit status. The stop neither writes out nor
// closes any file: output still gathered in a buffer is lost.
//
// Error numbers (`failure::`):
//     2  the file to read does not exist
//     3  a folder on the path does not exist
//     4  no handle free (too many open files)
//     5  access denied: a read-only or protected file, a folder in its place
//   101  the disk took fewer bytes than were written (disk full)
//   102  the file was never given a name by assignFile
//   103  the file is not open
//   104  the file is not open for reading
//   105  the file is not open for writing
//   106  a number field is not a number, or is out of range
//   150  the medium is write-protected (a read-only file system)
//   152  the drive is not ready
//   160  a write fault
//   161  a read fault
//   162  any other failure of the host
//
// On POSIX hosts errno maps to these as follows: ENOENT is 2 (3 when a
// folder on the path is missing, and always 3 when creating); ENOTDIR 3;
// EMFILE, ENFILE 4; EACCES, EPERM, EISDIR, ETXTBSY 5, and so is opening a
// folder for reading; ENOSPC, EDQUOT, EFBIG and a short write 101; EROFS 150;
// EIO 161 on a file open for reading and 160 on one open for writing; any
// other errno 162. On Windows, the system's own codes below 100 pass
// through (2, 3, 4 and 5 among them); ERROR_DISK_FULL,
// ERROR_HANDLE_DISK_FULL and ERROR_FILE_TOO_LARGE are 101,
// ERROR_WRITE_PROTECT 150, ERROR_NOT_READY
// 152, ERROR_WRITE_FAULT 160, ERROR_READ_FAULT 161, and any other code 162.
//
// The user interrupt (SIGINT; Ctrl-C or Ctrl-Break on Windows) ends the
// program at once with exit status 255 and no report, also while it waits
// in an open or a read. A program started with it ignored keeps it ignored.
//
// A file to read that does not exist under its exact name is looked for
// ignoring ASCII letter case in its folder; if exactly one file matches,
// that one is opened. Files to write are created under the exact name.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace textfiles {

namespace failure {
constexpr std::int16_t fileNotFound = 2;
constexpr std::int16_t pathNotFound = 3;
constexpr std::int16_t tooManyOpenFiles = 4;
constexpr std::int16_t accessDenied = 5;
constexpr std::int16_t diskFull = 101;
constexpr std::int16_t fileNotAssigned = 102;
constexpr std::int16_t fileNotOpen = 103;
constexpr std::int16_t notOpenForReading = 104;
constexpr std::int16_t notOpenForWriting = 105;
constexpr std::int16_t invalidNumber = 106;
constexpr std::int16_t writeProtected = 150;
constexpr std::int16_t driveNotReady = 152;
constexpr std::int16_t writeFault = 160;
constexpr std::int16_t readFault = 161;
constexpr std::int16_t generalFailure = 162;
} // namespace failure

constexpr std::size_t maxNameLength = 79;
// Input is asked of the host in blocks of up to this many bytes. The size is
// a speed choice only: every reading rule gives the same result wherever a
// block ends, and a block the host delivers short (a pipe, a device, bytes
// before a fault) is taken as it comes, so a read fault is met exactly when
// a byte behind it is needed.
constexpr std::size_t readBlockSize = std::size_t{1} << 18;
// Output reaches the host each time this many bytes are gathered, and once
// more at closeFile.
constexpr std::size_t writeBlockSize = 128;
// What readChar yields at the end of the file, and the byte that ends the
// text for number, string and line reading.
constexpr std::uint8_t endOfText = 26;

enum class FileMode : std::uint8_t {
    Unassigned, // never given a name
    Closed,
    Reading,
    Writing,
};

struct TextFile {
    FileMode mode = FileMode::Unassigned;
    // The host reported the end of the file (or refused a read); it is not
    // asked again until the file is opened anew.
    bool atEnd = false;
    // Reading: the next byte to deliver and the end of the bytes read ahead.
    // Writing: `next` counts the bytes gathered and not yet written out.
    std::uint32_t next = 0;
    std::uint32_t end = 0;
    // The host's handle while the file is open; meaningless otherwise.
    std::intptr_t handle = 0;
    char name[maxNameLength + 1] = {};
    // Left uninitialised: only the bytes the host has put there are read.
    // (Everything else starts at zero, so a program-wide file takes no room
    // in the program's image.)
    std::uint8_t buffer[readBlockSize];
};

// The error number of the first failure not yet reported; 0 while none is.
extern std::int16_t pendingFailure;

// Where a program calls verifyIo; the failure report prints it as
// SSSS:OOOO. Each call site of a program has its own.
struct GuardPoint {
    std::uint16_t segment;
    std::uint16_t offset;
};

template <std::size_t Capacity>
struct BoundedString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a bounded string holds 1 to 255 bytes");
    static constexpr std::size_t capacity = Capacity;
    std::uint8_t length = 0;
    std::uint8_t bytes[Capacity] = {};
};

// Gives a file that is not open its name (cut at 79 bytes or at a NUL) and
// puts it in Closed. Touches no file and cannot fail.
void assignFile(TextFile& file, std::string_view name);
// Opens the named file, which must exist, with read access only. An open
// file is closed first; if the host refuses, the file stays Closed.
void openForReading(TextFile& file);
// Creates the named file, or cuts an existing one to length 0.
void openForWriting(TextFile& file);
// Writes out gathered output and releases the file; it is Closed afterwards
// even if that failed. A file that is not open fails with 103.
void closeFile(TextFile& file);

// Reads one number field: white space and control bytes (not 26) are
// skipped across lines, then up to 32 bytes above 32 are taken and must
// form a decimal or "$" hexadecimal 32-bit number. An empty field (end of
// file or 26) yields 0 and is no failure; a bad one is 106 and yields 0.
std::int32_t readLongInteger(TextFile& file);
// The low 16 bits of readLongInteger, with no range test.
std::int16_t readInteger(TextFile& file);
// Yields the next byte, whatever it is; 26 at the end of the file, which is
// no failure.
inline std::uint8_t readChar(TextFile& file);
// Reads the bytes up to the next CR or 26 (left unread) or the end of the
// file, at most Capacity of them; LF is an ordinary byte here. The string
// is stored straight into `into`.
template <std::size_t Capacity>
void readBoundedString(TextFile& file, BoundedString<Capacity>& into);
template <std::size_t Capacity>
BoundedString<Capacity> readBoundedString(TextFile& file);
// Skips past the next CR and a LF right behind it. Stops in front of a 26
// and at the end of the file.
inline void endReadLine(TextFile& file);
// Reads `count` lines into into[0 .. count-1] just as `count` rounds of
// readBoundedString and endReadLine would, and returns how many rounds it
// made: fewer than `count` only when a failure became pending in the last
// of them, so that a verifyIo after each return stops where it would after
// that round. With a failure already pending it makes one round, which
// reads nothing.
template <std::size_t Capacity>
std::size_t readBoundedLines(TextFile& file, BoundedString<Capacity>* into, std::size_t count);
// The bytes already read ahead into the buffer, at most `most` of them,
// taken just as that many readChar calls would take them; none while a
// failure is pending or the file is not open for reading, and none when the
// buffer is used up (readChar then reads the next block). It asks the host
// nothing, so it cannot fail.
inline std::span<const std::uint8_t> takeBufferedBytes(TextFile& file, std::size_t most);
// True once reading has met the end of the file and no buffered byte is
// left: from then on every readChar yields 26 and nothing else changes.
// It asks the host nothing.
inline bool endOfFileReached(const TextFile& file);

// Writes value in decimal, with blanks in front up to `width` characters.
void writeInteger(TextFile& file, std::int32_t value, std::int16_t width);
// Writes CR LF.
void endWriteLine(TextFile& file);

// Returns while no failure is pending; otherwise prints the failure report
// naming `point` and ends the program with the error number as status.
inline void verifyIo(GuardPoint point);
// Ends the program with `status`, printing nothing and writing out nothing.
[[noreturn]] void haltProgram(int status);

// The source cut to the target's capacity.
template <std::size_t TargetCapacity, std::size_t SourceCapacity>
BoundedString<TargetCapacity> storeBoundedString(const BoundedString<SourceCapacity>& source);
// Orders by the bytes as unsigned values, then by length: a string is less
// than every longer string that begins with it.
template <std::size_t LeftCapacity, std::size_t RightCapacity>
std::strong_ordering compareBoundedStrings(const BoundedString<LeftCapacity>& left,
                                           const BoundedString<RightCapacity>& right);

} // namespace textfiles

// The inline operations above and the fast paths behind them.
#include "textfiles/textfiles_inline.h"
