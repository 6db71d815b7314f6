// What every fuzz target shares: a folder of its own to be the current
// directory, and writing the fuzzer's bytes there as the program's input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

inline void enterScratchFolder()
{
    std::string name = (std::filesystem::temp_directory_path() / "fuzz.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr || chdir(name.c_str()) != 0)
        std::abort();
}

inline void writeInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

// Stops the fuzzer with a message, so that the input is kept as a crash.
[[noreturn]] inline void mismatch(const char* what)
{
    (void)std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

} // namespace fuzz_support

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::enterScratchFolder();
    return 0;
}
