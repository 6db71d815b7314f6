// Programs whose input is a FIFO. The user interrupt: a program waiting on
// one, in its open or in a read, ends at once with status 255, prints
// nothing and writes no output; started with the interrupt ignored, it
// keeps ignoring it. And a program never waits for bytes it does not need.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct Started {
    pid_t pid = -1;
    int output = -1; // the program's standard output
};

// Starts `program` in `folder` with the interrupt at its default, as from a
// terminal, or ignored, as in a script's background job.
Started start(const char* program, const fs::path& folder, bool interruptIgnored)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        std::abort();
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        (void)signal(SIGINT, interruptIgnored ? SIG_IGN : SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    return {child, out[0]};
}

// The system call the process waits in, or -1 while it runs or is not
// asleep.
long waitingIn(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t afterName = text.rfind(')');
    if (afterName == std::string::npos || afterName + 2 >= text.size() || text[afterName + 2] != 'S')
        return -1;
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    call >> first;
    return first.empty() || first == "running" ? -1 : std::stol(first);
}

// Waits until the process sleeps in `syscall`, for up to ten seconds.
bool waitUntilBlockedIn(pid_t pid, long syscall)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitingIn(pid) == syscall)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Waits until the reader has taken everything written to the FIFO.
bool waitUntilDrained(int writer)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int unread = 0;
        if (ioctl(writer, FIONREAD, &unread) == 0 && unread == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Ended {
    int status = -1; // the exit status, or -1 if it ended by a signal
    std::string printed;
};

Ended finish(const Started& started)
{
    Ended ended;
    char chunk[256];
    for (ssize_t got; (got = read(started.output, chunk, sizeof chunk)) > 0;)
        ended.printed.append(chunk, static_cast<std::size_t>(got));
    close(started.output);
    int status = 0;
    waitpid(started.pid, &status, 0);
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

void writeAll(int fd, const std::string& bytes)
{
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class Interrupt : public ::testing::Test {
protected:
    // Starts `program` with its input a FIFO named `input`, feeds it `bytes`
    // and waits until it has taken them and sleeps in its next read. The
    // FIFO stays open for writing in `writer`.
    Started startWaitingInARead(const char* program, const char* input, const std::string& bytes, bool interruptIgnored)
    {
        makeFifo(input);
        const Started started = start(program, folder.path(), interruptIgnored);
        writer = open((folder.path() / input).c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        writeAll(writer, bytes);
        EXPECT_TRUE(waitUntilDrained(writer));
        EXPECT_TRUE(waitUntilBlockedIn(started.pid, SYS_read)) << program << " never waited in a read";
        return started;
    }
    void makeFifo(const char* name) { ASSERT_EQ(mkfifo((folder.path() / name).c_str(), 0600), 0); }
    void TearDown() override
    {
        if (writer >= 0)
            close(writer);
    }

    testing_support::ScratchFolder folder;
    int writer = -1;
};

TEST_F(Interrupt, EndsAProgramWaitingInItsOpen)
{
    makeFifo("zaroru.in");
    const Started zaroru = start(ZARORU_PROGRAM, folder.path(), false);
    ASSERT_TRUE(waitUntilBlockedIn(zaroru.pid, SYS_openat)) << "zaroru never waited in its open";
    kill(zaroru.pid, SIGINT);
    const Ended ended = finish(zaroru);
    EXPECT_EQ(ended.status, 255);
    EXPECT_EQ(ended.printed, "");
    EXPECT_FALSE(fs::exists(folder.path() / "zaroru.out"));
}

TEST_F(Interrupt, EndsAProgramWaitingInARead)
{
    const Started dadora = startWaitingInARead(DADORA_PROGRAM, "dadora.in", "3\r\n>>", false);
    kill(dadora.pid, SIGINT);
    const Ended ended = finish(dadora);
    EXPECT_EQ(ended.status, 255);
    EXPECT_EQ(ended.printed, "");
    EXPECT_FALSE(fs::exists(folder.path() / "dadora.out"));
}

TEST_F(Interrupt, LosesOutputThatWasNotWrittenOut)
{
    const Started zaroru = startWaitingInARead(ZARORU_PROGRAM, "zaroru.in", "3\r\nb\r\n", false);
    kill(zaroru.pid, SIGINT);
    const Ended ended = finish(zaroru);
    EXPECT_EQ(ended.status, 255);
    EXPECT_EQ(ended.printed, "");
    ASSERT_TRUE(fs::exists(folder.path() / "zaroru.out")); // created before anything was read
    EXPECT_EQ(fs::file_size(folder.path() / "zaroru.out"), 0u);
}

TEST_F(Interrupt, IsIgnoredWhenTheProgramStartsWithItIgnored)
{
    const Started dadora = startWaitingInARead(DADORA_PROGRAM, "dadora.in", "1\r\n>", true);
    kill(dadora.pid, SIGINT);
    writeAll(writer, "<");
    close(writer);
    writer = -1;
    const Ended ended = finish(dadora);
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(testing_support::readBytes(folder.path() / "dadora.out"), "1\r\n");
}

// Whatever follows the N-th item is never read, so rudeziv does not wait for
// the writer to close a FIFO that already holds all it needs. A FIFO cannot be read twice, so rudeziv counts it in one
// pass even where its first items leave room to spare (on a file it may count them alone first); both files here end
// with item 3 coming after its first items fit.
class RudezivOnAFifo : public Interrupt, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(RudezivOnAFifo, FinishesOnceItHoldsAllItsItems)
{
    makeFifo("rudeziv.in");
    const Started rudeziv = start(RUDEZIV_PROGRAM, folder.path(), false);
    writer = open((folder.path() / "rudeziv.in").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    writeAll(writer, GetParam().first);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(rudeziv.pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    close(writer);
    writer = -1;
    if (ended == 0)
        waitpid(rudeziv.pid, &status, 0);
    close(rudeziv.output);
    ASSERT_EQ(ended, rudeziv.pid) << "rudeziv waited for the writer to close the FIFO";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(testing_support::readBytes(folder.path() / "rudeziv.out"), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Files, RudezivOnAFifo,
                         testing::Values(std::pair{"3 2\n1 2 1\n", "2\r\n"}, std::pair{"6 2\n1 2 1 3 1 2\n", "4\r\n"}));

} // namespace
