// Every fuzz target runs in a folder of its own, so that the files it
// writes meet no other run's: libFuzzer calls LLVMFuzzerInitialize once,
// before the first input.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string name = (std::filesystem::temp_directory_path() / "fuzz.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr || chdir(name.c_str()) != 0)
        std::abort();
    return 0;
}
