// Writing, the buffer, the file modes, the pending failure, bounded strings
// and the stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fault_host.h"
#include "guard_report.h"
#include "scratch_folder.h"
#include "textfiles/textfiles.h"

namespace {

using namespace textfiles;
using testing_support::FaultHost;
using testing_support::HostCall;
using testing_support::readBytes;
using testing_support::writeBytes;

// Every file reports through the one global `pendingFailure`, and reads and writes do nothing
// while it is non-zero. It is cleared on both sides of each test, so that a number left by one
// test can neither silence the next nor fail its opening checks.
class TextFiles : public ::testing::Test {
protected:
    void SetUp() override { pendingFailure = 0; }
    void TearDown() override { pendingFailure = 0; }

    // The ASSERT ends only this helper, not the test that called it. It also demands that nothing
    // was pending beforehand, because a successful open leaves an older failure in place; tests
    // that want a failure pending set it after opening.
    void openToWrite(TextFile& file, const char* name = "out.txt")
    {
        assignFile(file, name);
        openForWriting(file);
        ASSERT_EQ(pendingFailure, 0);
    }
    // Puts the bytes on disk before the open, so the reader starts at the first of them. As with
    // `openToWrite`, a failure already pending would trip the check even if the open succeeded.
    void openToRead(TextFile& file, const std::string& bytes)
    {
        writeBytes("in.txt", bytes);
        assignFile(file, "in.txt");
        openForReading(file);
        ASSERT_EQ(pendingFailure, 0);
    }

    // gtest builds a new fixture object for each test, so the folder exists before SetUp and lasts
    // until after TearDown.
    testing_support::ScratchFolder folder;
};

TEST_F(TextFiles, WriteIntegerRightAlignsInTheWidth)
{
    // The width is a minimum and never cuts: 12345 in width 2 keeps its five digits, while the ten
    // digits of INT32_MAX in width 11 get one blank. A negative width pads nothing, just like 0.
    // INT32_MIN is here because its magnitude does not fit in an int32_t, so plain negation cannot
    // produce its digits.
    const struct {
        std::int32_t value;
        std::int16_t width;
        const char* text;
    } cases[] = {
        {0, 0, "0"},
        {-5, 0, "-5"},
        {7, 4, "   7"},
        {12345, 2, "12345"},
        {INT32_MIN, 0, "-2147483648"},
        {INT32_MAX, 11, " 2147483647"},
        {42, -3, "42"},
    };
    for (const auto& c : cases) {
        // Each case opens out.txt afresh, which empties it, so the text compared is that case's
        // alone. The close has to come before the reading back, since short output stays in the
        // buffer until then.
        TextFile file;
        openToWrite(file);
        writeInteger(file, c.value, c.width);
        closeFile(file);
        EXPECT_EQ(pendingFailure, 0);
        EXPECT_EQ(readBytes("out.txt"), c.text) << c.value << " width " << c.width;
    }
}

TEST_F(TextFiles, ALineIsTheNumberAndCrLf)
{
    TextFile file;
    openToWrite(file);
    writeInteger(file, 3, 0);
    endWriteLine(file);
    closeFile(file);
    EXPECT_EQ(readBytes("out.txt"), "3\r\n");
}

TEST_F(TextFiles, OpeningForWritingEmptiesAnExistingFileAtOnce)
{
    writeBytes("out.txt", std::string(100, 'x'));
    TextFile file;
    openToWrite(file);
    // Checked while the file is still open: the old 100 bytes go at the open itself, not at the
    // first write or the close. The second check shows that closing with nothing gathered adds
    // nothing.
    EXPECT_EQ(std::filesystem::file_size("out.txt"), 0u);
    closeFile(file);
    EXPECT_EQ(std::filesystem::file_size("out.txt"), 0u);
}

TEST_F(TextFiles, OutputReachesTheFileIn128ByteBlocksAndAtClose)
{
    FaultHost host;
    TextFile file;
    openToWrite(file);
    writeInteger(file, 1, 300); // 299 blanks and the digit
    // Of the 300 bytes, two full blocks (256) have gone out during the call and 44 are still
    // gathered; the close then sends those as a shorter last block.
    EXPECT_EQ(host.writeSizes(), (std::vector<std::int32_t>{128, 128}));
    EXPECT_EQ(std::filesystem::file_size("out.txt"), 256u);
    closeFile(file);
    EXPECT_EQ(host.writeSizes(), (std::vector<std::int32_t>{128, 128, 44}));
    EXPECT_EQ(readBytes("out.txt"), std::string(299, ' ') + "1");
}

TEST_F(TextFiles, GatheredOutputStaysInTheBufferUntilClose)
{
    TextFile file;
    openToWrite(file);
    writeInteger(file, 3, 0);
    endWriteLine(file);
    // Three bytes are far below the 128 of a block, so nothing has been written out yet.
    EXPECT_EQ(std::filesystem::file_size("out.txt"), 0u);
    closeFile(file);
}

TEST_F(TextFiles, OperationsOnFilesInTheWrongModeFail)
{
    // The lambdas capture nothing, so they convert to the plain function pointer. Those that read
    // also check what a refused read returns: 0 for a number, 26 for a character, length 0 for a
    // string.
    struct Case {
        const char* name;
        void (*operation)(TextFile&);
        FileMode mode; // the file's mode before the operation
        std::int16_t failure;
    };
    // The number depends on the kind of operation: 104 for reading, 105 for writing and 103 for
    // closing a file that is not open. Opening a file that was never named gives 102.
    const Case cases[] = {
        {"readLongInteger on a closed file", [](TextFile& f) { EXPECT_EQ(readLongInteger(f), 0); }, FileMode::Closed,
         104},
        {"readInteger on a file for writing", [](TextFile& f) { EXPECT_EQ(readInteger(f), 0); }, FileMode::Writing,
         104},
        {"readChar on a closed file", [](TextFile& f) { EXPECT_EQ(readChar(f), 26); }, FileMode::Closed, 104},
        {"readChar on a file for writing", [](TextFile& f) { EXPECT_EQ(readChar(f), 26); }, FileMode::Writing, 104},
        {"readBoundedString on a closed file", [](TextFile& f) { EXPECT_EQ(readBoundedString<5>(f).length, 0); },
         FileMode::Closed, 104},
        {"endReadLine on a file for writing", [](TextFile& f) { endReadLine(f); }, FileMode::Writing, 104},
        {"writeInteger on a closed file", [](TextFile& f) { writeInteger(f, 1, 0); }, FileMode::Closed, 105},
        {"writeInteger on a file for reading", [](TextFile& f) { writeInteger(f, 1, 0); }, FileMode::Reading, 105},
        {"endWriteLine on a file for reading", [](TextFile& f) { endWriteLine(f); }, FileMode::Reading, 105},
        {"closeFile on a closed file", [](TextFile& f) { closeFile(f); }, FileMode::Closed, 103},
        {"closeFile on a file never named", [](TextFile& f) { closeFile(f); }, FileMode::Unassigned, 103},
        {"openForReading on a file never named", [](TextFile& f) { openForReading(f); }, FileMode::Unassigned, 102},
        {"openForWriting on a file never named", [](TextFile& f) { openForWriting(f); }, FileMode::Unassigned, 102},
    };
    writeBytes("in.txt", "12\r\n");
    for (const Case& c : cases) {
        pendingFailure = 0;
        TextFile file;
        // An Unassigned case skips `assignFile` altogether, and a Closed one is named but not
        // opened, which is what separates 102 from 103 and 104.
        if (c.mode != FileMode::Unassigned)
            assignFile(file, c.mode == FileMode::Writing ? "out.txt" : "in.txt");
        if (c.mode == FileMode::Reading)
            openForReading(file);
        if (c.mode == FileMode::Writing)
            openForWriting(file);
        c.operation(file);
        EXPECT_EQ(pendingFailure, c.failure) << c.name;
        pendingFailure = 0;
        // Only a file that is open is closed here, as closing any other would itself raise 103.
        if (file.mode == FileMode::Reading || file.mode == FileMode::Writing)
            closeFile(file);
    }
}

TEST_F(TextFiles, ReadingAndWritingDoNothingWhileAFailureIsPending)
{
    TextFile in;
    openToRead(in, "ab");
    TextFile out;
    openToWrite(out);
    // Set by hand only after both opens, because the helpers insist on 0.
    pendingFailure = failure::invalidNumber;
    EXPECT_EQ(readChar(in), 26);
    EXPECT_EQ(readBoundedString<5>(in).length, 0);
    endReadLine(in);
    writeInteger(out, 5, 0);
    endWriteLine(out);
    EXPECT_EQ(pendingFailure, failure::invalidNumber);
    pendingFailure = 0;
    // Getting the first byte, 'a', proves that neither the refused reads nor `endReadLine` moved
    // the position. The empty out.txt below proves the same for the buffer: the 5 and its line end
    // were dropped, not held back until the failure was cleared.
    EXPECT_EQ(readChar(in), 'a'); // nothing was consumed
    closeFile(in);
    closeFile(out);
    EXPECT_EQ(readBytes("out.txt"), "");
}

TEST_F(TextFiles, OpeningAndClosingRunWhileAFailureIsPendingAndReplaceIt)
{
    TextFile file;
    assignFile(file, "missing.txt");
    pendingFailure = failure::invalidNumber;
    openForReading(file);
    EXPECT_EQ(pendingFailure, failure::fileNotFound);

    pendingFailure = failure::invalidNumber;
    // The failed open left the file closed, so this close fails too and its number takes the place
    // of the one set just before.
    closeFile(file);
    EXPECT_EQ(pendingFailure, failure::fileNotOpen);

    // A successful open leaves the pending failure as it was.
    pendingFailure = failure::invalidNumber;
    // Writing creates the file that was missing for reading. As success does not clear an older
    // failure, `pendingFailure` alone cannot tell whether this open worked; the mode can.
    openForWriting(file);
    EXPECT_EQ(file.mode, FileMode::Writing);
    EXPECT_EQ(pendingFailure, failure::invalidNumber);
    pendingFailure = 0;
    closeFile(file);
}

TEST_F(TextFiles, OpeningAnOpenFileClosesItFirst)
{
    TextFile file;
    openToWrite(file, "numbers.txt");
    writeInteger(file, 77, 0);
    // The name is kept from the first `assignFile`, so the same file is read back. Had the 77 not
    // been written out before the reopening, there would be no number to find.
    openForReading(file); // writes out the 77 and closes before opening
    EXPECT_EQ(file.mode, FileMode::Reading);
    EXPECT_EQ(readLongInteger(file), 77);
    EXPECT_EQ(pendingFailure, 0);
    closeFile(file);
}

TEST_F(TextFiles, AFailedOpenLeavesTheFileClosed)
{
    TextFile file;
    openToRead(file, "1");
    // The file was open on in.txt when it got this name. After the failed open it must not still
    // be in the Reading mode it had before.
    assignFile(file, "missing.txt");
    openForReading(file);
    EXPECT_EQ(pendingFailure, failure::fileNotFound);
    EXPECT_EQ(file.mode, FileMode::Closed);
}

TEST_F(TextFiles, HostFailuresBecomeThePendingFailure)
{
    {
        FaultHost host;
        host.failCall(HostCall::Read, 1, testing_support::hostCode::readFault);
        TextFile file;
        openToRead(file, "abc");
        EXPECT_EQ(readChar(file), 26);
        EXPECT_EQ(pendingFailure, failure::readFault);
        // Cleared so that the next read really runs; otherwise it would return 26 merely because a
        // failure is pending. The call count of 1 then shows that the host is not asked a second
        // time.
        pendingFailure = 0;
        EXPECT_EQ(readChar(file), 26); // a refused read is the end of the file
        EXPECT_EQ(host.callCount(HostCall::Read), 1);
        closeFile(file);
    }
    {
        FaultHost host;
        host.failCall(HostCall::Read, 2, testing_support::hostCode::unnamedFault);
        TextFile file;
        // The blanks put the '1' in the last place of the first block and the '2' at the start of
        // the second, so the number needs the read that fails. The result is 0 and not the 1
        // already taken.
        openToRead(file, std::string(readBlockSize - 1, ' ') + "12");
        EXPECT_EQ(readLongInteger(file), 0); // the field is cut by the failure
        EXPECT_EQ(pendingFailure, failure::generalFailure);
        pendingFailure = 0;
        closeFile(file);
    }
    // Each failing call of a case fails once, with the host's code; a close
    // fails even after a failed write, and its own failure is the one that
    // stands.
    struct Failing {
        HostCall call;
        platform::ErrorCode code;
    };
    const struct {
        const char* name;
        std::vector<Failing> failing;
        // How many bytes fewer than asked the host takes in a write; 0 leaves writes whole. A
        // short write comes with no error code, yet must count as a full disk.
        std::int32_t shortfall;
        std::int16_t number;
    } writeFailures[] = {
        {"refused write", {{HostCall::Write, testing_support::hostCode::writeFault}}, 0, failure::writeFault},
        {"write on a full disk", {{HostCall::Write, testing_support::hostCode::diskFull}}, 0, failure::diskFull},
        {"short write", {}, 1, failure::diskFull},
        {"refused close", {{HostCall::Close, testing_support::hostCode::unnamedFault}}, 0, failure::generalFailure},
        {"write fault at the close",
         {{HostCall::Close, testing_support::hostCode::writeFault}},
         0,
         failure::writeFault},
        {"full disk, then a write fault at the close",
         {{HostCall::Write, testing_support::hostCode::diskFull},
          {HostCall::Close, testing_support::hostCode::writeFault}},
         0,
         failure::writeFault},
        {"short write, then a write fault at the close",
         {{HostCall::Close, testing_support::hostCode::writeFault}},
         1,
         failure::writeFault},
    };
    for (const auto& c : writeFailures) {
        pendingFailure = 0;
        // Made anew for each case, so that call numbers start at 1 again and no planned failure
        // carries over.
        FaultHost host;
        for (const Failing& failing : c.failing)
            host.failCall(failing.call, 1, failing.code);
        host.shortenWrites(c.shortfall);
        TextFile file;
        openToWrite(file);
        // The two digits are only gathered here, so both the write and the close happen inside
        // `closeFile`. With a shortfall of 1, the host takes one byte of the two.
        writeInteger(file, 12, 0);
        closeFile(file);
        EXPECT_EQ(pendingFailure, c.number) << c.name;
        EXPECT_EQ(file.mode, FileMode::Closed) << c.name;
    }
    for (const bool forWriting : {false, true}) {
        pendingFailure = 0;
        FaultHost host;
        host.failCall(HostCall::Open, 1, testing_support::hostCode::accessDenied);
        writeBytes("in.txt", "1");
        TextFile file;
        assignFile(file, "in.txt");
        forWriting ? openForWriting(file) : openForReading(file);
        EXPECT_EQ(pendingFailure, failure::accessDenied);
        EXPECT_EQ(file.mode, FileMode::Closed);
    }
}

TEST_F(TextFiles, AFailedBlockStopsTheRestOfAWrite)
{
    FaultHost host;
    host.failCall(HostCall::Write, 1, testing_support::hostCode::writeFault);
    TextFile file;
    openToWrite(file);
    // 400 bytes hold three full blocks and 16 bytes more. The first block is refused, so the host
    // must see one write and not three.
    writeInteger(file, 1, 400);
    EXPECT_EQ(pendingFailure, failure::writeFault);
    EXPECT_EQ(host.writeSizes().size(), 1u);
    pendingFailure = 0;
    closeFile(file);
}

TEST_F(TextFiles, NamesAreCutAt79BytesOrAtANul)
{
    TextFile file;
    assignFile(file, std::string(100, 'n'));
    EXPECT_EQ(std::string(file.name), std::string(maxNameLength, 'n'));
    // The explicit length of 5 carries the NUL and the bytes behind it into `assignFile`; a view
    // made from the bare literal would already end after "ab".
    assignFile(file, std::string_view("ab\0cd", 5));
    EXPECT_EQ(std::string(file.name), "ab");
}

// `bytes` may hold at most 255 bytes: the length is a single byte, and the copy is bounded only by
// the size passed in.
BoundedString<255> bounded(const std::string& bytes)
{
    BoundedString<255> s;
    s.length = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(s.bytes, bytes.data(), bytes.size());
    return s;
}

TEST(BoundedStrings, OrderByUnsignedBytesThenLength)
{
    // "\xe9" is 233 as an unsigned byte but would be negative, and so below "a", as a signed one.
    // "b" against "abc" shows that the first differing byte decides before the length does; length
    // counts only when one string begins the other.
    const struct {
        std::string left;
        std::string right;
        std::strong_ordering order;
    } cases[] = {
        {"abc", "abd", std::strong_ordering::less},  {"ab", "abc", std::strong_ordering::less},
        {"Z", "a", std::strong_ordering::less},      {"a", "\xe9", std::strong_ordering::less},
        {"", "", std::strong_ordering::equal},       {"", "a", std::strong_ordering::less},
        {"abc", "abc", std::strong_ordering::equal}, {"b", "abc", std::strong_ordering::greater},
        {" a", "a", std::strong_ordering::less},     {"a ", "a", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareBoundedStrings(bounded(c.left), bounded(c.right)), c.order) << c.left << " / " << c.right;
        // `0 <=> order` turns an ordering round, less into greater, and leaves equal as it is, so
        // each pair is also checked with its sides swapped.
        EXPECT_EQ(compareBoundedStrings(bounded(c.right), bounded(c.left)), 0 <=> c.order)
            << c.right << " / " << c.left;
    }
}

TEST(BoundedStrings, StoringCutsToTheTargetCapacity)
{
    // The source has 30 bytes, the alphabet and four digits; the first 25 end at 'y'.
    const BoundedString<25> cut = storeBoundedString<25>(bounded("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.bytes), cut.length), "abcdefghijklmnopqrstuvwxy");
    const BoundedString<25> whole = storeBoundedString<25>(bounded("abc"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.bytes), whole.length), "abc");
}

TEST(FailureReport, NamesTheNumberInThreeDigitsAndTheGuardPointInHex)
{
    const struct {
        std::int16_t number;
        GuardPoint point;
        const char* report;
    } cases[] = {
        {2, {0x0000, 0x001F}, "Runtime error 002 at 0000:001F.\r\n"},
        {106, {0xABCD, 0x0123}, "Runtime error 106 at ABCD:0123.\r\n"},
        {162, {0xFFFF, 0xF00D}, "Runtime error 162 at FFFF:F00D.\r\n"},
    };
    for (const auto& c : cases) {
        // The report carries no closing NUL, so the string is built from the array's full size.
        // All fields have a fixed width, which makes each report 33 bytes long, and the comparison
        // also holds `failureReportLength` to that.
        char report[detail::failureReportLength];
        detail::formatFailureReport(c.number, c.point, report);
        EXPECT_EQ(std::string(report, sizeof report), c.report);
    }
}

using TheStop = TextFiles;

TEST_F(TheStop, ReturnsWhileNothingIsPending)
{
    TextFile file;
    openToWrite(file);
    writeInteger(file, 3, 0);
    testing::internal::CaptureStdout();
    verifyIo({1, 2});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a report without a failure";
    // The program goes on as before: the file is still open and takes more.
    EXPECT_EQ(file.mode, FileMode::Writing);
    // The line end joins the 3 gathered before `verifyIo`, so the final text shows that the check
    // neither wrote out nor dropped the buffer.
    endWriteLine(file);
    closeFile(file);
    EXPECT_EQ(pendingFailure, 0);
    EXPECT_EQ(readBytes("out.txt"), "3\r\n");
}

TEST_F(TheStop, EndsWithTheNumberAsStatusAndLosesGatheredOutput)
{
    TextFile file;
    openToWrite(file);
    writeInteger(file, 3, 0);
    // The statement runs in a child process, so neither the failure it sets nor its end reaches
    // this one. The status 106 is the pending number itself, and the empty pattern accepts
    // whatever the child prints to stderr.
    EXPECT_EXIT(
        {
            pendingFailure = failure::invalidNumber;
            verifyIo({0x0001, 0x0002});
        },
        ::testing::ExitedWithCode(106), "");
    EXPECT_EXIT(haltProgram(7), ::testing::ExitedWithCode(7), "");
    // Must come before the close below, which writes this process's own 3. A size of 0 here shows
    // that neither child wrote out its gathered output on ending.
    EXPECT_EQ(std::filesystem::file_size("out.txt"), 0u);
    closeFile(file);
}

} // namespace
