// The guarded files on Windows: the table from the system's error codes to
// the layer's numbers, and the failures that real files give (under Wine,
// whatever it can make).
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <initializer_list>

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
    EXPECT_EQ(openingFails("missing.txt", false), failure::fileNotFound);
    EXPECT_EQ(openingFails("no-such-folder\\file.txt", false), failure::pathNotFound);
    EXPECT_EQ(openingFails("no-such-folder\\file.txt", true), failure::pathNotFound);
    EXPECT_EQ(openingFails("folder", false), failure::accessDenied);
    EXPECT_EQ(openingFails("folder", true), failure::accessDenied);
}

// A read-only file is refused for writing and left as it is, and so are a
// hidden and a system one, which Windows' own create refuses to overwrite
// with ordinary attributes (Wine, which lets them pass, is held to that
// too); each is read as any file is.
TEST_F(RealFiles, AFileThatRefusesWritesIsLeftAsItIs)
{
    for (const DWORD attribute : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        testing_support::writeBytes("kept.txt", "keep me");
        SetFileAttributesA("kept.txt", attribute);
        EXPECT_EQ(openingFails("kept.txt", true), failure::accessDenied) << attribute;
        EXPECT_EQ(openingFails("kept.txt", false), 0) << attribute;
        EXPECT_EQ(testing_support::readBytes("kept.txt"), "keep me") << attribute;
        SetFileAttributesA("kept.txt", FILE_ATTRIBUTE_NORMAL);
    }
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
