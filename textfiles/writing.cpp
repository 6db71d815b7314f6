// The writing rules: numbers and line ends, gathered in the file's buffer
// and written out each time it is full.
#include <cassert>
#include <charconv>

#include "layer.h"

namespace textfiles {

namespace {

// Puts bytes into the buffer, writing it out whenever it fills; stops at
// the first failure.
void gather(TextFile& file, const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count && pendingFailure == 0; ++i) {
        assert(file.next < writeBlockSize); // a full buffer is written out at once
        file.buffer[file.next++] = static_cast<std::uint8_t>(bytes[i]);
        if (file.next == writeBlockSize)
            detail::writeOutBuffer(file);
    }
}

} // namespace

void writeInteger(TextFile& file, std::int32_t value, std::int16_t width)
{
    if (!detail::readyForWriting(file))
        return;
    char text[12];
    const auto length = static_cast<std::int16_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
    static constexpr char blank = ' ';
    for (std::int16_t padding = width - length; padding > 0 && pendingFailure == 0; --padding)
        gather(file, &blank, 1);
    gather(file, text, static_cast<std::size_t>(length));
}

void endWriteLine(TextFile& file)
{
    if (!detail::readyForWriting(file))
        return;
    gather(file, "\r\n", 2);
}

} // namespace textfiles
