// The guarded files on Windows: the table from the system's error codes to
// the layer's numbers, and the failures that real files give (under Wine,
// whatever it can make).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>

#include "host.h"
#include "real_files.h"
#include "scratch_folder.h"
#include "textfiles/textfiles.h"

namespace {

using namespace textfiles;

TEST(WindowsHost, MapsTheSystemsCodesOntoTheLayersNumbers)
{
    const struct {
        DWORD code;
        std::int16_t number;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, 2},
        {ERROR_PATH_NOT_FOUND, 3},
        {ERROR_TOO_MANY_OPEN_FILES, 4},
        {ERROR_ACCESS_DENIED, 5},
        {ERROR_SHARING_VIOLATION, 32},
        {ERROR_DISK_FULL, 101},
        {ERROR_HANDLE_DISK_FULL, 101},
        {ERROR_WRITE_PROTECT, 150},
        {ERROR_NOT_READY, 152},
        {ERROR_WRITE_FAULT, 160},
        {ERROR_READ_FAULT, 161},
        {ERROR_GEN_FAILURE, 162},
        {ERROR_CRC, 23},
        {ERROR_INVALID_HANDLE, 6},
        {ERROR_NO_DATA, 162},
        {ERROR_FILE_TOO_LARGE, 101},
        {ERROR_DISK_OPERATION_FAILED, 162},
    };
    for (const auto& c : cases) {
        for (const host::Direction direction : {host::Direction::Reading, host::Direction::Writing})
            EXPECT_EQ(host::errorNumberFor(static_cast<platform::ErrorCode>(c.code), direction), c.number) << c.code;
    }
}

using testing_support::RealFiles;

TEST_F(RealFiles, OpeningFailsWithTheNumberOfItsCause)
{
    std::filesystem::create_directory("folder");
    testing_support::writeBytes("read-only.txt", "keep me");
    SetFileAttributesA("read-only.txt", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(openingFails("missing.txt", false), failure::fileNotFound);
    EXPECT_EQ(openingFails("no-such-folder\\file.txt", false), failure::pathNotFound);
    EXPECT_EQ(openingFails("no-such-folder\\file.txt", true), failure::pathNotFound);
    EXPECT_EQ(openingFails("folder", false), failure::accessDenied);
    EXPECT_EQ(openingFails("folder", true), failure::accessDenied);
    EXPECT_EQ(openingFails("read-only.txt", true), failure::accessDenied);
    EXPECT_EQ(testing_support::readBytes("read-only.txt"), "keep me");
    SetFileAttributesA("read-only.txt", FILE_ATTRIBUTE_NORMAL);
}

// Wine shows the Linux file system as drive Z:, and its full device as a
// disk that takes nothing.
TEST_F(RealFiles, AFullDiskFailsTheWriteOutWith101)
{
    TextFile file;
    assignFile(file, "Z:\\dev\\full");
    openForWriting(file);
    if (pendingFailure != 0)
        GTEST_SKIP() << "no full device to write to outside Wine";
    writeInteger(file, 3, 0);
    endWriteLine(file);
    EXPECT_EQ(pendingFailure, 0); // still gathered
    closeFile(file);
    EXPECT_EQ(pendingFailure, failure::diskFull);
}

} // namespace
