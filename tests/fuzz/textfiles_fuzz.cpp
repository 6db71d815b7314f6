// The reading operations of the guarded text files on arbitrary file bytes
// under an arbitrary sequence of operations. Every run is made twice, with
// the host's reads cut to different sizes, and must yield the same; within a
// run the rules' invariants are checked after every operation.
//
// Input: one byte choosing the second run's read size, one byte counting
// the operations, the operations (one byte each), then the file's bytes.
#include <string>

#include "fault_host.h"
#include "fuzz_support.h"
#include "textfiles/textfiles.h"

namespace {

using namespace textfiles;

constexpr std::uint8_t carriageReturn = '\r';
constexpr std::uint8_t lineFeed = '\n';

struct Reader {
    const std::string& bytes; // the file
    TextFile& file;
    testing_support::FaultHost& host;

    // How many bytes of the file the operations have consumed.
    std::size_t position() const { return static_cast<std::size_t>(host.bytesRead()) - (file.end - file.next); }

    bool endMarkWithin(std::size_t from, std::size_t to) const
    {
        return bytes.find(static_cast<char>(endOfText), from) < to;
    }

    // Runs one operation, checks the invariants, and tells what it yielded.
    std::string perform(std::uint8_t operation)
    {
        const std::size_t before = position();
        const bool failed = pendingFailure != 0;
        std::string yield;
        switch (operation % 7) {
        case 0: yield = "L" + std::to_string(readLongInteger(file)); break;
        case 1: yield = "I" + std::to_string(readInteger(file)); break;
        case 2: yield = "C" + std::to_string(readChar(file)); break;
        case 3: yield = "S" + string(readBoundedString<1>(file)); break;
        case 4: yield = "S" + string(readBoundedString<25>(file)); break;
        case 5: yield = "S" + string(readBoundedString<255>(file)); break;
        default: endReadLine(file); yield = "E";
        }
        const std::size_t after = position();
        if (failed && after != before)
            fuzz_support::mismatch("an operation consumed bytes while a failure was pending");
        if (operation % 7 == 2) {
            const bool atEnd = before >= bytes.size();
            const std::string expected =
                "C" + std::to_string(failed || atEnd ? endOfText : static_cast<std::uint8_t>(bytes[before]));
            if (yield != expected || after != (failed || atEnd ? before : before + 1))
                fuzz_support::mismatch("readChar did not take the next byte");
        } else if (endMarkWithin(before, after)) {
            fuzz_support::mismatch("number, string or line reading passed a byte 26");
        }
        if (yield[0] == 'S' && (yield.size() - 1 != after - before ||
                                yield.compare(1, std::string::npos, bytes, before, after - before) != 0 ||
                                yield.find(static_cast<char>(carriageReturn)) != std::string::npos))
            fuzz_support::mismatch("a bounded string is not the bytes it consumed, up to a CR");
        if (yield == "E" && !failed && after < bytes.size() && static_cast<std::uint8_t>(bytes[after]) != endOfText) {
            const bool behindCr = after > 0 && static_cast<std::uint8_t>(bytes[after - 1]) == carriageReturn;
            const bool behindCrLf = after > 1 && static_cast<std::uint8_t>(bytes[after - 1]) == lineFeed &&
                                    static_cast<std::uint8_t>(bytes[after - 2]) == carriageReturn;
            if (!behindCr && !behindCrLf)
                fuzz_support::mismatch("endReadLine stopped inside a line");
        }
        return yield + " ";
    }

    template <std::size_t Capacity>
    static std::string string(const BoundedString<Capacity>& s)
    {
        return std::string(reinterpret_cast<const char*>(s.bytes), s.length);
    }
};

std::string run(const std::string& bytes, const std::uint8_t* operations, std::size_t count, std::int32_t readSize)
{
    testing_support::FaultHost host;
    host.limitReads(readSize);
    pendingFailure = 0;
    TextFile file;
    assignFile(file, "case.txt");
    openForReading(file);
    if (pendingFailure != 0)
        fuzz_support::mismatch("the file did not open");
    Reader reader{bytes, file, host};
    std::string trace;
    for (std::size_t i = 0; i < count; ++i)
        trace += reader.perform(operations[i]);
    trace += "!" + std::to_string(pendingFailure);
    pendingFailure = 0;
    closeFile(file);
    return trace;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    constexpr int longestCutRead = 128;
    const std::int32_t readSize = 1 + data[0] % longestCutRead;
    const std::size_t count = std::min<std::size_t>(data[1], size - 2);
    const std::uint8_t* operations = data + 2;
    const std::string bytes(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);
    fuzz_support::writeInput("case.txt", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (run(bytes, operations, count, 0) != run(bytes, operations, count, readSize))
        fuzz_support::mismatch("the result depends on where the blocks end");
    return 0;
}
