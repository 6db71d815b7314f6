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

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::size_t readBlockSize = std::size_t{1} << 16;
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

namespace detail {
std::uint8_t readCharSlow(TextFile& file);
std::uint8_t readLineBytes(TextFile& file, std::uint8_t* into, std::size_t capacity);
// How many of the `count` bytes at `from` come before the first CR or 26;
// `count` if none of them is one.
std::size_t lineStopWithin(const std::uint8_t* from, std::size_t count);
// The bytes of the eight at `from` that are CR or 26, as the high bit of
// each: a byte is a stop when its XOR with either is zero, and
// ((x & 0x7F) + 0x7F) | x has its high bit clear exactly for a zero x.
inline std::uint64_t lineStopsIn(const std::uint8_t* from)
{
    constexpr std::uint64_t everyByte = 0x0101010101010101;
    constexpr std::uint64_t lowSevenBits = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t highBits = 0x8080808080808080;
    const auto zeroBytes = [](std::uint64_t x) { return ~(((x & lowSevenBits) + lowSevenBits) | x) & highBits; };
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return zeroBytes(word ^ (everyByte * '\r')) | zeroBytes(word ^ (everyByte * endOfText));
}
// The stops among the `Bytes` bytes at `from` (a multiple of 16), one bit a
// byte, lowest first: without SSE2 each word's stops are gathered from the
// high bits of lineStopsIn into one bit a byte.
template <std::size_t Bytes>
inline std::uint64_t lineStopBits(const std::uint8_t* from)
{
    static_assert(Bytes % 16 == 0 && Bytes <= 64);
    std::uint64_t all = 0;
#if defined(__SSE2__)
    for (std::size_t part = 0; part < Bytes / 16; ++part) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                           _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(endOfText))));
        all |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(stops))} << (16 * part);
    }
#else
    for (std::size_t word = 0; word < Bytes / 8; ++word)
        all |= ((lineStopsIn(from + 8 * word) >> 7) * 0x0102040810204080 >> 56) << (8 * word);
#endif
    return all;
}
// lineStopWithin for the 32 bytes at `from`, without a branch: the first
// stop is one count of trailing zeros.
constexpr std::size_t shortLineScan = 32;
inline std::size_t shortLineStop(const std::uint8_t* from)
{
    return static_cast<std::size_t>(
        std::countr_zero(lineStopBits<shortLineScan>(from) | std::uint64_t{1} << shortLineScan));
}
constexpr std::size_t stopBlock = 64;
// As many of `count` rounds of readBoundedString and endReadLine as end
// within the bytes buffered and meet no 26, each line's stop found from
// the stops of whole 64-byte stretches of the buffer; returns how many.
template <std::size_t Capacity>
std::size_t readBufferedLines(TextFile& file, BoundedString<Capacity>* into, std::size_t count)
{
    if (pendingFailure != 0 || file.mode != FileMode::Reading || file.end < stopBlock)
        return 0;
    const std::uint8_t* const buffer = file.buffer;
    const std::uint32_t end = file.end;
    const std::uint32_t lastBlock = (end - stopBlock) & ~std::uint32_t{stopBlock - 1};
    std::uint32_t position = file.next;
    std::uint32_t block = position & ~std::uint32_t{stopBlock - 1};
    if (block > lastBlock)
        return 0;
    std::uint64_t stops = lineStopBits<stopBlock>(buffer + block) & ~std::uint64_t{0} << (position - block);
    std::size_t done = 0;
    while (done < count) {
        while (stops == 0) {
            block += stopBlock;
            if (block > lastBlock) {
                file.next = position;
                return done;
            }
            stops = lineStopBits<stopBlock>(buffer + block);
        }
        const std::uint32_t stop = block + static_cast<std::uint32_t>(std::countr_zero(stops));
        if (buffer[stop] != '\r' || stop + 1 >= end || position + Capacity > end)
            break;
        std::memcpy(into[done].bytes, buffer + position, Capacity);
        into[done].length = static_cast<std::uint8_t>(std::min<std::uint32_t>(stop - position, Capacity));
        position = stop + 1 + (buffer[stop + 1] == '\n' ? 1 : 0);
        stops &= stops - 1;
        ++done;
    }
    file.next = position;
    return done;
}
void endReadLineSlow(TextFile& file);
[[noreturn]] void stopWithReport(GuardPoint point);
std::strong_ordering compareBytes(const std::uint8_t* left, std::size_t leftLength, const std::uint8_t* right,
                                  std::size_t rightLength);
} // namespace detail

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
inline std::uint8_t readChar(TextFile& file)
{
    if (pendingFailure == 0 && file.mode == FileMode::Reading && file.next != file.end)
        return file.buffer[file.next++];
    return detail::readCharSlow(file);
}
// Reads the bytes up to the next CR or 26 (left unread) or the end of the
// file, at most Capacity of them; LF is an ordinary byte here. The string
// is stored straight into `into`.
template <std::size_t Capacity>
void readBoundedString(TextFile& file, BoundedString<Capacity>& into)
{
    // With enough bytes buffered the string ends within them: they are
    // copied whole (the bytes behind its length carry no meaning), and only
    // the stop is searched for.
    if (pendingFailure == 0 && file.mode == FileMode::Reading && file.end - file.next >= detail::shortLineScan &&
        Capacity <= detail::shortLineScan) {
        const std::uint8_t* const from = file.buffer + file.next;
        const std::size_t length = std::min(detail::shortLineStop(from), Capacity);
        std::memcpy(into.bytes, from, Capacity);
        into.length = static_cast<std::uint8_t>(length);
        // Last, so that the next operation takes the position as stored here
        // rather than from memory that the string's bytes might share.
        file.next += static_cast<std::uint32_t>(length);
        return;
    }
    into.length = detail::readLineBytes(file, into.bytes, Capacity);
}
template <std::size_t Capacity>
BoundedString<Capacity> readBoundedString(TextFile& file)
{
    BoundedString<Capacity> result;
    readBoundedString(file, result);
    return result;
}
// The bytes already read ahead into the buffer, at most `most` of them,
// taken just as that many readChar calls would take them; none while a
// failure is pending or the file is not open for reading, and none when the
// buffer is used up (readChar then reads the next block). It asks the host
// nothing, so it cannot fail.
inline std::span<const std::uint8_t> takeBufferedBytes(TextFile& file, std::size_t most)
{
    if (pendingFailure != 0 || file.mode != FileMode::Reading)
        return {};
    const std::size_t count = std::min<std::size_t>(most, file.end - file.next);
    const std::uint8_t* first = file.buffer + file.next;
    file.next += static_cast<std::uint32_t>(count);
    return {first, count};
}
// True once reading has met the end of the file and no buffered byte is
// left: from then on every readChar yields 26 and nothing else changes.
// It asks the host nothing.
inline bool endOfFileReached(const TextFile& file)
{
    return file.mode == FileMode::Reading && file.atEnd && file.next == file.end;
}
// Skips past the next CR and a LF right behind it. Stops in front of a 26
// and at the end of the file.
inline void endReadLine(TextFile& file)
{
    // The usual cases: a CR LF within the bytes buffered, next or close
    // ahead.
    if (pendingFailure == 0 && file.mode == FileMode::Reading && file.end - file.next > detail::shortLineScan) {
        const std::uint8_t* const from = file.buffer + file.next;
        if (from[0] == '\r' && from[1] == '\n') {
            file.next += 2;
            return;
        }
        const std::size_t stop = detail::shortLineStop(from);
        if (stop < detail::shortLineScan && from[stop] == '\r' && from[stop + 1] == '\n') {
            file.next += static_cast<std::uint32_t>(stop + 2);
            return;
        }
    }
    detail::endReadLineSlow(file);
}

// Reads `count` lines into into[0 .. count-1] just as `count` rounds of
// readBoundedString and endReadLine would, and returns how many rounds it
// made: fewer than `count` only when a failure became pending in the last
// of them, so that a verifyIo after each return stops where it would after
// that round. With a failure already pending it makes one round, which
// reads nothing.
template <std::size_t Capacity>
std::size_t readBoundedLines(TextFile& file, BoundedString<Capacity>* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        done += detail::readBufferedLines(file, into + done, count - done);
        if (done == count)
            break;
        // A line that reaches the end of the buffer, or a 26, the plain way.
        readBoundedString(file, into[done]);
        endReadLine(file);
        ++done;
        if (pendingFailure != 0)
            break;
    }
    return done;
}

// Writes value in decimal, with blanks in front up to `width` characters.
void writeInteger(TextFile& file, std::int32_t value, std::int16_t width);
// Writes CR LF.
void endWriteLine(TextFile& file);

// Returns while no failure is pending; otherwise prints the failure report
// naming `point` and ends the program with the error number as status.
inline void verifyIo(GuardPoint point)
{
    if (pendingFailure != 0)
        detail::stopWithReport(point);
}
// Ends the program with `status`, printing nothing and writing out nothing.
[[noreturn]] void haltProgram(int status);

// The source cut to the target's capacity.
template <std::size_t TargetCapacity, std::size_t SourceCapacity>
BoundedString<TargetCapacity> storeBoundedString(const BoundedString<SourceCapacity>& source)
{
    BoundedString<TargetCapacity> target;
    target.length = static_cast<std::uint8_t>(std::min<std::size_t>(source.length, TargetCapacity));
    std::memcpy(target.bytes, source.bytes, target.length);
    return target;
}
// Orders by the bytes as unsigned values, then by length: a string is less
// than every longer string that begins with it.
template <std::size_t LeftCapacity, std::size_t RightCapacity>
std::strong_ordering compareBoundedStrings(const BoundedString<LeftCapacity>& left,
                                           const BoundedString<RightCapacity>& right)
{
    return detail::compareBytes(left.bytes, left.length, right.bytes, right.length);
}

} // namespace textfiles
