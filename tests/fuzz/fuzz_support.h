// What every fuzz target shares: a folder of its own to be the current
// directory, and writing the fuzzer's bytes there as the program's input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "textfiles/textfiles.h"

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

// Whether the file's first number field is a number, which goes to
// `value`. Where it is not, zaroru and dadora stop, which the whole-program
// cases cover; in process the stop would end the fuzzer.
inline bool firstFieldIsANumber(const char* name, std::int32_t& value)
{
    textfiles::pendingFailure = 0;
    textfiles::TextFile input;
    textfiles::assignFile(input, name);
    textfiles::openForReading(input);
    value = textfiles::readLongInteger(input);
    const bool number = textfiles::pendingFailure == 0;
    textfiles::pendingFailure = 0;
    textfiles::closeFile(input);
    return number && textfiles::pendingFailure == 0;
}

} // namespace fuzz_support

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::enterScratchFolder();
    return 0;
}
