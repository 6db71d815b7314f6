// The reading rules as a table: file bytes, a sequence of reading
// operations, what they yield and the failure left pending. Every case is
// run on the whole file, with reads cut to a few bytes at a time, and with a
// full block's boundary falling at each position of its bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "fault_host.h"
#include "scratch_folder.h"
#include "textfiles/textfiles.h"

namespace {

using namespace textfiles;

struct ReadingCase {
    const char* name;
    std::string input;
    // L readLongInteger, I readInteger, C readChar, S<n> readBoundedString
    // of capacity n (1, 5, 25 or 255), E endReadLine, B<n> readBoundedLines
    // of capacity 25 for n lines.
    const char* operations;
    // What L, I and C yield as numbers, S as [bytes], and "/" for each E.
    const char* yields;
    std::int16_t failure;
};

std::string shown(const std::uint8_t* bytes, std::size_t length)
{
    std::ostringstream text;
    text << '[';
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned byte = bytes[i];
        if (byte == '\r')
            text << "\\r";
        else if (byte == '\n')
            text << "\\n";
        else if (byte < 32 || byte >= 127)
            text << "\\x" << std::hex << (byte >> 4) << (byte & 15) << std::dec;
        else
            text << static_cast<char>(byte);
    }
    text << ']';
    return text.str();
}

template <std::size_t Capacity>
std::string readString(TextFile& file)
{
    const BoundedString<Capacity> s = readBoundedString<Capacity>(file);
    return shown(s.bytes, s.length);
}

// The lines as readBoundedLines gives them, and "#k" behind them when it
// made k rounds instead of all.
std::string readLines(TextFile& file, std::size_t count)
{
    std::vector<BoundedString<25>> lines(count);
    const std::size_t rounds = readBoundedLines(file, lines.data(), count);
    std::string text;
    for (std::size_t i = 0; i < rounds; ++i) {
        if (i > 0)
            text += ' ';
        text += shown(lines[i].bytes, lines[i].length);
    }
    if (rounds != count)
        text += " #" + std::to_string(rounds);
    return text;
}

std::string perform(TextFile& file, const std::string& operation)
{
    switch (operation[0]) {
    case 'L': return std::to_string(readLongInteger(file));
    case 'I': return std::to_string(readInteger(file));
    case 'C': return std::to_string(readChar(file));
    case 'E': endReadLine(file); return "/";
    case 'B': return readLines(file, std::stoul(operation.substr(1)));
    case 'S':
        switch (std::stoi(operation.substr(1))) {
        case 1: return readString<1>(file);
        case 5: return readString<5>(file);
        case 25: return readString<25>(file);
        case 255: return readString<255>(file);
        }
    }
    ADD_FAILURE() << "unknown operation " << operation;
    return "?";
}

// Writes `prefix` + input, opens it, consumes the prefix with one
// endReadLine when there is one, and runs the operations.
std::string run(const ReadingCase& c, const std::string& prefix)
{
    testing_support::writeBytes("case.txt", prefix + c.input);
    pendingFailure = 0;
    TextFile file;
    assignFile(file, "case.txt");
    openForReading(file);
    if (!prefix.empty())
        endReadLine(file);
    std::istringstream operations(c.operations);
    std::string yields;
    for (std::string operation; operations >> operation;) {
        if (!yields.empty())
            yields += ' ';
        yields += perform(file, operation);
    }
    const std::int16_t failure = pendingFailure;
    pendingFailure = 0;
    closeFile(file);
    pendingFailure = 0;
    return yields + " !" + std::to_string(failure);
}

const std::string thirtyBytes = "abcdefghijklmnopqrstuvwxyz0123";

const ReadingCase readingCases[] = {
    // Number fields.
    {"blank lines and a tab before a number", "\r\n\r\n\t42", "L", "42", 0},
    {"control bytes and NUL are skipped", std::string("\x00\x01\x1f 7", 5), "L", "7", 0},
    {"negative", "-17", "L", "-17", 0},
    {"plus sign", "+5", "L", "5", 0},
    {"hexadecimal", "$1F $1f", "L L", "31 31", 0},
    {"negated hexadecimal", "-$10", "L", "-16", 0},
    {"hexadecimal all ones", "$FFFFFFFF", "L", "-1", 0},
    {"hexadecimal with sign bit", "$80000000 -$80000000 +$10", "L L L", "-2147483648 -2147483648 16", 0},
    {"nine hex digits behind a zero", "$00000000F", "L", "15", 0},
    {"nine hex digits", "$100000000", "L", "0", 106},
    {"largest and smallest", "2147483647 -2147483648", "L L", "2147483647 -2147483648", 0},
    {"minus zero", "-0", "L", "0", 0},
    {"leading zeros", "0000000000000000000000000000042", "L", "42", 0},
    {"just above the largest", "2147483648", "L", "0", 106},
    {"just below the smallest", "-2147483649", "L", "0", 106},
    {"eleven nines", "99999999999", "L", "0", 106},
    {"letters behind digits", "12abc", "L", "0", 106},
    {"decimal point", "1.5", "L", "0", 106},
    {"thousands comma", "1,000", "L", "0", 106},
    {"lone plus", "+", "L", "0", 106},
    {"lone minus", "-", "L", "0", 106},
    {"lone dollar", "$", "L", "0", 106},
    {"sign and dollar alone", "-$", "L", "0", 106},
    {"not a hex digit", "$G", "L", "0", 106},
    {"C-style hexadecimal", "0x10", "L", "0", 106},
    {"two signs", "--5", "L", "0", 106},
    {"sign behind the dollar", "$-5", "L", "0", 106},
    {"byte above 127 in a field", "\xff", "L", "0", 106},
    {"a failure makes later reads yield nothing", "x 5", "L L C", "0 0 26", 106},
    {"empty file", "", "L", "0", 0},
    {"end mark before a number", "  \x1a 5", "L L C L", "0 0 26 5", 0},
    {"reading past the last number", "5", "L L L", "5 0 0", 0},
    {"field is cut at 32 bytes", std::string(32, '0') + "5", "L L", "0 5", 0},
    {"32-digit field out of range", std::string("1").append(31, '0').append(" 3"), "L", "0", 106},
    {"end mark ends a field", std::string("42\x1a") + "7", "L C C", "42 26 55", 0},
    {"line end behind a number stays", "42\r\nx", "L C C", "42 13 10", 0},
    {"endReadLine takes the line end behind a number", "42\r\nx", "L E C", "42 / 120", 0},
    {"readInteger keeps the low 16 bits", "65537 32768 -1 -32769", "I I I I", "1 -32768 -1 32767", 0},
    // Characters.
    {"characters then the end", "ab", "C C C C", "97 98 26 26", 0},
    {"line end bytes are characters", "\r\n", "C C C", "13 10 26", 0},
    {"end mark is a character", std::string("a\x1a") + "b", "C C C C", "97 26 98 26", 0},
    // Bounded strings.
    {"lines", "hello\r\nworld", "S25 E S25", "[hello] / [world]", 0},
    {"blanks at both ends belong to the string", "  padded  \r\n", "S25", "[  padded  ]", 0},
    {"a long line is cut and the rest skipped", thirtyBytes + "\r\nnext", "S25 E S25",
     "[abcdefghijklmnopqrstuvwxy] / [next]", 0},
    {"a LF behind a cut line is no line end",
     thirtyBytes.substr(0, 25) + "\n" + thirtyBytes + thirtyBytes + "\r\nnext\r\n", "S25 E S25",
     "[abcdefghijklmnopqrstuvwxy] / [next]", 0},
    {"capacity one", "xyz", "S1 S1", "[x] [y]", 0},
    {"empty line", "\r\nb", "S25 E S25", "[] / [b]", 0},
    {"strings past the end", "", "S25 E S25", "[] / []", 0},
    {"LF alone is stored", "ab\ncd\n", "S25", "[ab\\ncd\\n]", 0},
    {"CR alone ends a line", "ab\rcd", "S25 E S25", "[ab] / [cd]", 0},
    {"any other byte is stored", std::string("a\tb\x00\xe9\r", 6), "S25", "[a\\x09b\\x00\\xe9]", 0},
    {"end mark stops strings and lines", std::string("ab\x1a") + "cd\r\n", "S25 E S25 L C S25", "[ab] / [] 0 26 [cd]",
     0},
    {"string up to the end mark of a full capacity", "abcde\x1a", "S5 S5 C", "[abcde] [] 26", 0},
    // Many lines a call, past the 64 bytes that the bulk search looks at.
    {"many lines at once",
     "one\r\ntwo\rthree\nstill three\r\r\n" + std::string(70, 'x') + "\r\n" + thirtyBytes + "\r\n\r\nlast\r\n", "B8 C",
     "[one] [two] [three\\nstill three] [] [xxxxxxxxxxxxxxxxxxxxxxxxx] [abcdefghijklmnopqrstuvwxy] [] [last] 26", 0},
    {"many lines stop in front of the end mark",
     std::string("ab\r\ncd\x1a") + "ef\r\n" + std::string(70, 'y') + "\r\ngh\r\n", "B4 C C", "[ab] [cd] [] [] 26 101",
     0},
    {"more lines asked than the file holds", "a\r\n" + std::string(70, 'z'), "B4 C",
     "[a] [zzzzzzzzzzzzzzzzzzzzzzzzz] [] [] 26", 0},
    {"many lines then the rules one at a time", thirtyBytes + "\r\n" + thirtyBytes + "\r\n" + thirtyBytes + "\r\n7\r\n",
     "B2 S5 E L", "[abcdefghijklmnopqrstuvwxy] [abcdefghijklmnopqrstuvwxy] [abcde] / 7", 0},
    // Line ends.
    {"CR LF", "a\r\nb", "E C", "/ 98", 0},
    {"CR alone", "a\rb", "E C", "/ 98", 0},
    {"end of file", "a", "E C", "/ 26", 0},
    {"LF only lines have no line end", "a\nb\nc", "E C", "/ 26", 0},
    {"LF only stops at the end mark", std::string("a\nb\x1a") + "c", "E C C", "/ 26 99", 0},
    {"a CR behind a CR is the next line end", "\r\r\n", "E C E C", "/ 13 / 26", 0},
    {"numbers cross line ends", "\r\n\r\n 3\r\n", "L E C", "3 / 26", 0},
};

class ReadingRules : public ::testing::Test {
protected:
    testing_support::ScratchFolder folder;
};

TEST_F(ReadingRules, YieldWhatTheRulesGive)
{
    for (const ReadingCase& c : readingCases) {
        const std::string expected = std::string(c.yields) + " !" + std::to_string(c.failure);
        EXPECT_EQ(run(c, ""), expected) << c.name;
    }
}

TEST_F(ReadingRules, GiveTheSameWhereverABlockEnds)
{
    for (const ReadingCase& c : readingCases) {
        const std::string expected = std::string(c.yields) + " !" + std::to_string(c.failure);
        // A first line of filler puts the end of the first full block
        // `into` bytes into the case's own bytes.
        for (std::size_t into = 1; into <= std::min<std::size_t>(c.input.size(), readBlockSize - 2); ++into) {
            const std::string filler = std::string(readBlockSize - into - 2, 'p') + "\r\n";
            EXPECT_EQ(run(c, filler), expected) << c.name << ", block boundary " << into << " bytes in";
        }
        for (const std::int32_t readSize : {1, 2, 3, 5}) {
            testing_support::FaultHost host;
            host.limitReads(readSize);
            EXPECT_EQ(run(c, ""), expected) << c.name << ", reads of " << readSize << " bytes";
        }
    }
}

// A file longer than the buffer is asked of the host a whole buffer at a
// time, and never more than the buffer holds.
TEST_F(ReadingRules, ReadsAskForAWholeBufferAndNoMore)
{
    testing_support::writeBytes("in.txt", std::string(2 * readBlockSize + 7, 'a'));
    testing_support::FaultHost host;
    TextFile file;
    assignFile(file, "in.txt");
    openForReading(file);
    std::size_t read = 0;
    while (!endOfFileReached(file)) {
        read += takeBufferedBytes(file, readBlockSize).size();
        (void)readChar(file);
    }
    closeFile(file);
    EXPECT_EQ(pendingFailure, 0);
    EXPECT_EQ(read, 2 * readBlockSize + 7 - 3);
    EXPECT_EQ(host.largestReadAsked(), static_cast<std::int32_t>(readBlockSize));
}

// A read that fails part-way through a long list ends the call after the
// round that met it, with the lines before it delivered.
TEST_F(ReadingRules, ManyLinesStopAtAReadFault)
{
    std::string text;
    for (int line = 0; line < 3000; ++line)
        text += "line " + std::to_string(line) + "\r\n";
    testing_support::writeBytes("case.txt", text);
    const std::size_t linesInFirstRead = 100;
    testing_support::FaultHost host;
    host.limitReads(static_cast<std::int32_t>(text.find("line 100\r\n")));
    host.failCall(testing_support::HostCall::Read, 2, testing_support::hostCode::readFault);
    pendingFailure = 0;
    TextFile file;
    assignFile(file, "case.txt");
    openForReading(file);
    std::vector<BoundedString<25>> lines(3000);
    const std::size_t rounds = readBoundedLines(file, lines.data(), lines.size());
    EXPECT_EQ(rounds, linesInFirstRead + 1);
    EXPECT_EQ(pendingFailure, failure::readFault);
    EXPECT_EQ(shown(lines[99].bytes, lines[99].length), "[line 99]");
    EXPECT_EQ(lines[100].length, 0);
    EXPECT_EQ(readBoundedLines(file, lines.data(), lines.size()), 1U) << "one round while a failure is pending";
    pendingFailure = 0;
    closeFile(file);
    pendingFailure = 0;
}

} // namespace

namespace {

// A read that ends right behind a CR just past the 32 bytes the line-end
// search looks at, with a LF left behind it in the buffer by an earlier,
// longer read: the CR ends the line, and the byte behind it is the next
// read's, not the stale one.
TEST_F(ReadingRules, ALineEndIsNeverCompletedFromBehindTheBytesRead)
{
    std::string firstRead(34, 'p');
    firstRead.append("\n").append(27, 'p').append("\r\n");
    std::string secondRead(1, 'c');
    secondRead.append(32, 'y').append("\r");
    testing_support::writeBytes("case.txt", firstRead + secondRead + "Z\r\n");
    testing_support::FaultHost host;
    host.varyReads({static_cast<std::int32_t>(firstRead.size()), static_cast<std::int32_t>(secondRead.size()), 0});
    pendingFailure = 0;
    TextFile file;
    assignFile(file, "case.txt");
    openForReading(file);
    endReadLine(file);
    EXPECT_EQ(readChar(file), 'c');
    endReadLine(file);
    EXPECT_EQ(readChar(file), 'Z');
    EXPECT_EQ(pendingFailure, 0);
    closeFile(file);
}

} // namespace
