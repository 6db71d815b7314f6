// The reading rules: number fields, characters, bounded strings, line ends.
// tests/textfiles_reading_test.cpp holds them to the rules wherever a block
// of the file ends; the line-stop search they share is described, with its
// fast forms, in textfiles_inline.h.
#include <bit>

#include "layer.h"
#include "number_field.h"

namespace textfiles {

namespace {

constexpr int lastBlankByte = ' ';

} // namespace

std::int32_t readLongInteger(TextFile& file)
{
    if (!detail::readyForReading(file))
        return 0;
    int byte = 0;
    while ((byte = detail::peekByte(file)) >= 0 && byte <= lastBlankByte && byte != endOfText)
        ++file.next;
    std::uint8_t field[detail::maxNumberFieldLength];
    std::size_t length = 0;
    while (length < detail::maxNumberFieldLength && (byte = detail::peekByte(file)) > lastBlankByte) {
        field[length++] = static_cast<std::uint8_t>(byte);
        ++file.next;
    }
    // A refused read ends the field like the end of the file; its own
    // failure is the one to report.
    if (length == 0 || pendingFailure != 0)
        return 0;
    std::int32_t value = 0;
    if (!detail::convertNumberField(field, length, value)) {
        detail::recordFailure(failure::invalidNumber);
        return 0;
    }
    return value;
}

std::int16_t readInteger(TextFile& file)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(readLongInteger(file))));
}

namespace detail {

void endReadLineSlow(TextFile& file)
{
    if (!detail::readyForReading(file))
        return;
    while (detail::peekByte(file) >= 0) {
        const std::uint8_t* const from = file.buffer + file.next;
        const std::uint8_t* const stop = detail::findLineStop(from, file.buffer + file.end);
        file.next = static_cast<std::uint32_t>(stop - file.buffer);
        if (stop == file.buffer + file.end)
            continue; // the line goes on in the next block
        if (*stop == endOfText)
            return;
        ++file.next; // the CR
        if (detail::peekByte(file) == detail::lineFeed)
            ++file.next;
        return;
    }
}

const std::uint8_t* findLineStop(const std::uint8_t* from, const std::uint8_t* end)
{
    return from + lineStopWithin(from, static_cast<std::size_t>(end - from));
}

// Sixteen bytes at a time while sixteen are left, then the plain way.
std::size_t lineStopWithin(const std::uint8_t* from, std::size_t count)
{
    constexpr std::size_t stretch = 16;
    std::size_t at = 0;
    for (; at + stretch <= count; at += stretch)
        if (const std::uint64_t stops = lineStopBits<stretch>(from + at); stops != 0)
            return at + static_cast<std::size_t>(std::countr_zero(stops));
    return at + lineStopPlain(from + at, count - at);
}

std::uint8_t readCharSlow(TextFile& file)
{
    if (!readyForReading(file) || (file.next == file.end && !refill(file)))
        return endOfText;
    return file.buffer[file.next++];
}

std::uint8_t readLineBytes(TextFile& file, std::uint8_t* into, std::size_t capacity)
{
    if (!readyForReading(file))
        return 0;
    std::size_t length = 0;
    while (length < capacity && peekByte(file) >= 0) {
        const std::uint8_t* const from = file.buffer + file.next;
        const std::size_t available = std::min<std::size_t>(file.end - file.next, capacity - length);
        const std::uint8_t* const stop = findLineStop(from, from + available);
        const auto taken = static_cast<std::size_t>(stop - from);
        std::memcpy(into + length, from, taken);
        length += taken;
        file.next += static_cast<std::uint32_t>(taken);
        if (taken < available)
            break; // a CR or 26 comes next
    }
    return static_cast<std::uint8_t>(length);
}

} // namespace detail
} // namespace textfiles
