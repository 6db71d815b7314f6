// What every fuzz target shares: the read sizes an input chooses, and
// writing the fuzzer's bytes as the program's input in the target's own
// folder (scratch_folder.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz_support {

inline void writeInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

// The read sizes an input begins with: one byte telling how many (0 to 3;
// none leaves every read as large as asked), then one byte each. Bytes
// below 128 give 1 to 128 bytes, every width of a fast path's window; the
// others give a few hundred to a few thousand. The bytes are taken from the
// front of the input.
inline std::vector<std::int32_t> takeReadSizes(const std::uint8_t*& data, std::size_t& size)
{
    std::vector<std::int32_t> sizes;
    if (size == 0)
        return sizes;
    std::size_t count = data[0] % 4;
    ++data;
    --size;
    for (; count > 0 && size > 0; --count, ++data, --size)
        sizes.push_back(data[0] < 128 ? 1 + data[0] : 128 + (data[0] - 128) * 48);
    return sizes;
}

// Stops the fuzzer with a message, so that the input is kept as a crash.
[[noreturn]] inline void mismatch(const char* what)
{
    (void)std::fprintf(stderr, "mismatch: %s\n", what);
    std::abort();
}

} // namespace fuzz_support
