// The unit tests' entry. Code under test may end the process (the layer's
// stop does): a test that ends it early, even with status 0, must not count
// as passed, so an exit before all tests have run turns into a failure.
// Death tests' children, which are meant to end, are left alone.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

int testProcess = 0;
bool allTestsRan = false;

void failAnEarlyExit()
{
    if (getpid() == testProcess && !allTestsRan) {
        std::cerr << "the process ended before its tests had all run\n";
        _exit(EXIT_FAILURE);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (!deathTestChild) {
        testProcess = getpid();
        if (std::atexit(failAnEarlyExit) != 0)
            return EXIT_FAILURE;
    }
    const int result = RUN_ALL_TESTS();
    allTestsRan = true;
    return result;
}
