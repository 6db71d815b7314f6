// The guarded files on a POSIX host: the table from errno onto the layer's
// numbers, and the failures that the real system gives for missing files
// and folders, folders in the way, and a full disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "host.h"
#include "real_files.h"
#include "scratch_folder.h"
#include "textfiles/textfiles.h"

namespace {

using namespace textfiles;
using host::Direction;
using testing_support::readBytes;
using testing_support::writeBytes;

// ENOENT depends on the direction: creating a file does not fail because the file itself is
// absent, so when writing it means a missing folder, 3 instead of 2. EIO splits into 161 for
// reading and 160 for writing. Codes without a number of their own, such as EINVAL, become 162.
TEST(PosixHost, MapsErrnoOntoTheLayersNumbers)
{
    const struct {
        int hostError;
        std::int16_t whenReading;
        std::int16_t whenWriting;
    } cases[] = {
        {ENOENT, 2, 3},     {ENOTDIR, 3, 3},    {EMFILE, 4, 4},     {ENFILE, 4, 4},
        {EACCES, 5, 5},     {EPERM, 5, 5},      {EISDIR, 5, 5},     {ETXTBSY, 5, 5},
        {ENOSPC, 101, 101}, {EDQUOT, 101, 101}, {EFBIG, 101, 101},  {EROFS, 150, 150},
        {EIO, 161, 160},    {EBADF, 162, 162},  {ENOMEM, 162, 162}, {EINVAL, 162, 162},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::errorNumberFor(c.hostError, Direction::Reading), c.whenReading) << c.hostError;
        EXPECT_EQ(host::errorNumberFor(c.hostError, Direction::Writing), c.whenWriting) << c.hostError;
    }
}

// Reading from a file opened for writing, writing to one opened for reading
// and closing a handle twice are refused by the system, with errno values
// that have no number of their own.
TEST(PosixHost, RefusedReadsWritesAndClosesPassOnTheirFailure)
{
    testing_support::ScratchFolder folder;
    writeBytes("plain.txt", "x");
    host::Handle reading = -1;
    host::Handle writing = -1;
    ASSERT_EQ(host::openExisting("plain.txt", &reading), 0);
    ASSERT_EQ(host::createOrTruncate("other.txt", &writing), 0);
    std::uint8_t byte = 0;
    // Starts at -1 so that the 0 expected below must have been stored by the refused call.
    std::int32_t count = -1;
    EXPECT_EQ(host::read(writing, &byte, 1, &count), failure::generalFailure);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(host::write(reading, &byte, 1, &count), failure::generalFailure);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(host::close(reading, Direction::Reading), 0);
    // Nothing may open a file between the two closes: POSIX hands out the lowest free descriptor,
    // so the number could then belong to another file and the second close would succeed.
    EXPECT_EQ(host::close(reading, Direction::Reading), failure::generalFailure);
    EXPECT_EQ(host::close(writing, Direction::Writing), 0);
}

using testing_support::RealFiles;

// Two rows need more than the errno of the open. A missing folder gives ENOENT just as a missing
// file does, yet reading must report 3 and not 2. POSIX also lets a folder be opened read-only,
// yet that must fail with 5.
TEST_F(RealFiles, OpeningFailsWithTheNumberOfItsCause)
{
    writeBytes("plain.txt", "x");
    std::filesystem::create_directory("folder");
    const struct {
        const char* name;
        bool forWriting;
        std::int16_t failure;
    } cases[] = {
        {"missing.txt", false, 2},
        {"nofolder/missing.txt", false, 3},
        {"nofolder/new.txt", true, 3},
        {"plain.txt/inside.txt", false, 3},
        {"plain.txt/inside.txt", true, 3},
        {"folder", false, 5},
        {"folder", true, 5},
        {"plain.txt", false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openingFails(c.name, c.forWriting), c.failure) << c.name << (c.forWriting ? " for writing" : "");
}

TEST_F(RealFiles, AFullDiskFailsTheWriteOutWith101)
{
    // Linux's /dev/full can be opened but refuses each write with ENOSPC. The link gives it a
    // plain name in the scratch folder, and removing the folder removes only the link.
    std::filesystem::create_symlink("/dev/full", "full.txt");
    TextFile file;
    assignFile(file, "full.txt");
    openForWriting(file);
    ASSERT_EQ(pendingFailure, 0);
    writeInteger(file, 5, 0);
    EXPECT_EQ(pendingFailure, 0); // still gathered
    closeFile(file);
    EXPECT_EQ(pendingFailure, failure::diskFull);
    EXPECT_EQ(file.mode, FileMode::Closed);
}

TEST_F(RealFiles, AFileToReadIsFoundIgnoringLetterCaseWhenOnlyOneMatches)
{
    writeBytes("DATA.IN", "41");
    TextFile file;
    assignFile(file, "data.in");
    openForReading(file);
    ASSERT_EQ(pendingFailure, 0);
    EXPECT_EQ(readLongInteger(file), 41);
    closeFile(file);

    // Now "DATA.IN" and "Data.In" both match "data.in" and neither does so exactly, so the open
    // fails instead of choosing one. The test relies on a file system that tells letter case
    // apart.
    writeBytes("Data.In", "42");
    EXPECT_EQ(openingFails("data.in", false), failure::fileNotFound) << "two files match";
    EXPECT_EQ(openingFails("DATA.IN", false), 0) << "an exact name wins";
}

// The search that ignores letter case must stay out of writing: if it picked "OUT.TXT" here,
// opening would empty that file and the "old" would be lost.
TEST_F(RealFiles, AFileToWriteIsCreatedUnderItsExactName)
{
    writeBytes("OUT.TXT", "old");
    TextFile file;
    assignFile(file, "out.txt");
    openForWriting(file);
    writeInteger(file, 1, 0);
    closeFile(file);
    EXPECT_EQ(readBytes("out.txt"), "1");
    EXPECT_EQ(readBytes("OUT.TXT"), "old");
}

} // namespace
