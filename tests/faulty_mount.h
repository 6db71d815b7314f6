// Mounts the tests' misbehaving file system (faulty_fs) over a backing
// folder for the lifetime of the object, and unmounts it again.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class FaultyMount {
public:
    // faulty_fs's exit status when this user cannot reach FUSE.
    static constexpr int fuseUnreachable = 77;

    // Starts `helper` to show `backing` at `mountPoint` with `faults` (see
    // faulty_fs.cpp); `error` says why when it could not be mounted.
    FaultyMount(const std::filesystem::path& helper, const std::filesystem::path& backing,
                const std::filesystem::path& mountPoint, const std::vector<std::string>& faults, const std::string& log)
        : mountPoint_(mountPoint)
    {
        std::filesystem::create_directories(mountPoint);
        struct stat before {};
        stat(mountPoint.c_str(), &before);
        helper_ = fork();
        if (helper_ == 0) {
            const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(output, STDOUT_FILENO);
            dup2(output, STDERR_FILENO);
            std::vector<std::string> words = {helper.string(), backing.string(), mountPoint.string()};
            words.insert(words.end(), faults.begin(), faults.end());
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Mounted once the mount point is on a device of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            struct stat now {};
            if (stat(mountPoint.c_str(), &now) == 0 && now.st_dev != before.st_dev)
                break;
            int status = 0;
            if (waitpid(helper_, &status, WNOHANG) == helper_) {
                helper_ = -1;
                unreachable_ = WIFEXITED(status) && WEXITSTATUS(status) == fuseUnreachable;
                error_ = "the file system ended before it was mounted (see " + log + ")";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error_ = "the file system was not mounted within 10 seconds (see " + log + ")";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        mounted_ = true;
    }
    FaultyMount(const FaultyMount&) = delete;
    FaultyMount& operator=(const FaultyMount&) = delete;
    ~FaultyMount() { unmount(); }

    bool mounted() const { return mounted_; }
    // Not mounted because this user cannot reach FUSE on this machine.
    bool unreachable() const { return unreachable_; }
    const std::string& error() const { return error_; }

    // Unmounts and waits for the file system to end: after it, the backing
    // folder holds everything that was written.
    void unmount()
    {
        bool cleanlyUnmounted = false;
        if (mounted_) {
            // A mount still busy after this long is detached from the tree
            // (a lazy unmount), so that a stuck test ends at all.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool done = false;
            while (!(done = unmountOnce(false)) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!done)
                unmountOnce(true);
            cleanlyUnmounted = done;
            mounted_ = false;
        }
        if (helper_ > 0) {
            // One that never mounted would wait for ever, and one that was
            // detached waits for its last user.
            if (!cleanlyUnmounted)
                kill(helper_, SIGTERM);
            int status = 0;
            waitpid(helper_, &status, 0);
            helper_ = -1;
        }
    }

private:
    // Root unmounts itself; any other user asks fusermount3, which mounted
    // the file system for it. False while the mount is busy.
    bool unmountOnce(bool lazily) const
    {
        if (geteuid() == 0)
            return umount2(mountPoint_.c_str(), lazily ? MNT_DETACH : 0) == 0 || errno != EBUSY;
        const pid_t helper = fork();
        if (helper == 0) {
            const int nothing = open("/dev/null", O_WRONLY);
            dup2(nothing, STDERR_FILENO);
            execlp("fusermount3", "fusermount3", lazily ? "-uz" : "-u", mountPoint_.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (helper < 0 || waitpid(helper, &status, 0) != helper)
            return true;
        // fusermount3 tells no reason; a mount that is gone leaves the
        // mount point on the folder's own device again.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return true;
        struct stat point {};
        struct stat parent {};
        return stat(mountPoint_.c_str(), &point) != 0 || stat(mountPoint_.parent_path().c_str(), &parent) != 0 ||
               point.st_dev == parent.st_dev || WEXITSTATUS(status) == 127;
    }

    std::filesystem::path mountPoint_;
    pid_t helper_ = -1;
    bool mounted_ = false;
    bool unreachable_ = false;
    std::string error_;
};

} // namespace testing_support
