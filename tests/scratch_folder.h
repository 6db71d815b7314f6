// A fresh temporary folder that is the current directory for the lifetime
// of the object, for tests of code that opens files by fixed names.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testing_support {

// The current directory belongs to the whole process, so objects whose lifetimes overlap must
// nest, with the later one destroyed first.
class ScratchFolder {
public:
    ScratchFolder() : previous_(std::filesystem::current_path())
    {
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            path_ = std::filesystem::temp_directory_path() / ("scratch." + std::to_string(random()));
            if (std::filesystem::create_directory(path_))
                break;
            // create_directory returns false when the name is taken; another number is then drawn,
            // and the 101st clash in a row aborts.
            if (attempt == 100)
                std::abort();
        }
        std::filesystem::current_path(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        // Step out of the folder first: Windows does not remove a directory that is a process's
        // current one.
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps "\n" from becoming CR LF on Windows. The temporary stream closes when the
    // statement ends, so the bytes are in the file on return.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace testing_support
