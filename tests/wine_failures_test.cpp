// Wine's own failures told apart from the programs': what Wine 8 prints
// when its server goes away or its start fails, against what the programs
// print and what Wine prints about a program that itself went wrong.
#include <gtest/gtest.h>

#include <string>

#include "wine_failures.h"

namespace {

TEST(WineFailures, AreToldApartFromTheProgramsOwnFailures)
{
    const struct {
        const char* standardError;
        bool wroteOutput;
        const char* wineSaid; // the lines taken as Wine's failure, or ""
    } runs[] = {
        // Wine's own.
        {"wine client error:0: recvmsg: Connection reset by peer\n", false,
         "wine client error:0: recvmsg: Connection reset by peer\n"},
        {"wine client error:3c: write: Bad file descriptor\n", true,
         "wine client error:3c: write: Bad file descriptor\n"},
        {"wine client error:0: version mismatch 756/758.\nYour wineserver binary was not upgraded correctly,\n", false,
         "wine client error:0: version mismatch 756/758.\n"},
        {"wine: for some mysterious reason, the wine server never started.\n", false,
         "wine: for some mysterious reason, the wine server never started.\n"},
        {"wine: cannot use directory /tmp/prefix : Not a directory\n", false,
         "wine: cannot use directory /tmp/prefix : Not a directory\n"},
        {"wine: '/tmp/prefix' is not owned by you\n", false, "wine: '/tmp/prefix' is not owned by you\n"},
        {"wine: could not load kernel32.dll, status c0000135\n", false,
         "wine: could not load kernel32.dll, status c0000135\n"},
        {"wineserver: could not save registry branch to system.reg\n", false,
         "wineserver: could not save registry branch to system.reg\n"},
        // The program's report, then the server gone as it ended.
        {"rudeziv: cannot write rudeziv.out: Access denied.\r\nwine client error:0: read: Connection reset by peer\n",
         false, "wine client error:0: read: Connection reset by peer\n"},
        // The loader's errors, where WINEDEBUG shows them, before the program.
        {"0024:err:module:import_dll Library x.dll not found\n0024:err:module:LdrInitializeThunk Importing dlls "
         "failed, status c0000135\n",
         false,
         "0024:err:module:import_dll Library x.dll not found\n0024:err:module:LdrInitializeThunk Importing dlls "
         "failed, status c0000135\n"},
        {"0020:0024:err:module:import_dll Library x.dll not found\n", false,
         "0020:0024:err:module:import_dll Library x.dll not found\n"},
        // The program's own, or Wine about the program.
        {"", false, ""},
        {"rudeziv: cannot write rudeziv.out: There is not enough space on the disk.\r\n", false, ""},
        {"rudeziv: not enough memory for the requests of rudeziv.in\r\n", false, ""},
        {"wine: Unhandled page fault on read access to 0000000000000000 at address 0000000140001234 (thread 0024), "
         "starting debugger...\n",
         false, ""},
        {"wine: Call from 000000007B012345 to unimplemented function KERNEL32.dll.Foo, aborting\n", false, ""},
        {"wine: created the configuration directory '/tmp/prefix'\n", false, ""},
        {"wine: failed to open \"/tmp/x.exe\": c0000135\n", false, ""},
        // A loader's line after the program said something is not the loader's.
        {"rudeziv: cannot write rudeziv.out: Access denied.\r\n0024:err:module:x y\n", false, ""},
        {"0024:err:module:x y\n", true, ""},
        // Lines that only look like Wine's somewhere inside.
        {"case: wine client error: quoted\n", false, ""},
        {"xyz0:err:module:x\n", false, ""},
    };
    for (const auto& run : runs)
        EXPECT_EQ(wine_failures::wineFailureIn(run.standardError, run.wroteOutput), run.wineSaid) << run.standardError;
}

} // namespace
