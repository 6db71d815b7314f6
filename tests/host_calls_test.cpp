// The host calls on POSIX and the rules above them: a program started with
// standard streams closed gets them back on the null device, input to read
// and output to write, before it opens any file, so that its report never
// lands in a file of its own; a read at the end of a file is no failure,
// whatever errno held before.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fault_host.h"
#include "host_policy.h"
#include "scratch_folder.h"

namespace {

// Whether `descriptor` is open on the same device as /dev/null, to read if
// it is standard input and to write otherwise.
bool onTheNullDevice(int descriptor)
{
    struct stat null {};
    struct stat open {};
    const int access = fcntl(descriptor, F_GETFL) & O_ACCMODE;
    return stat("/dev/null", &null) == 0 && fstat(descriptor, &open) == 0 && S_ISCHR(open.st_mode) &&
           open.st_rdev == null.st_rdev && access == (descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

// Runs `check` in a child with the descriptors of `closed` (a bit for each
// of 0, 1 and 2) closed first; its exit status tells which checks failed.
int inChildWithClosed(unsigned closed, int (*check)(unsigned closed))
{
    const pid_t child = fork();
    if (child == 0) {
        for (int descriptor = 0; descriptor <= 2; ++descriptor)
            if ((closed >> descriptor & 1) != 0)
                ::close(descriptor);
        _exit(check(closed));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Bit d: descriptor d is wrong afterwards (closed, or a closed one that is
// not the null device); bit 3: a file opened afterwards took a standard
// descriptor.
int openStandardStreamsAndCheck(unsigned closed)
{
    platform::openMissingStandardStreams();
    int wrong = 0;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        const bool open = fcntl(descriptor, F_GETFD) != -1;
        if (!open || ((closed >> descriptor & 1) != 0 && !onTheNullDevice(descriptor)))
            wrong |= 1 << descriptor;
    }
    platform::Handle file = -1;
    if (platform::createOrTruncate("out.txt", file) != 0 || file <= 2)
        wrong |= 1 << 3;
    return wrong;
}

TEST(HostCalls, ClosedStandardStreamsAreOpenedOnTheNullDevice)
{
    testing_support::ScratchFolder folder;
    for (unsigned closed = 0; closed < 8; ++closed)
        EXPECT_EQ(inChildWithClosed(closed, openStandardStreamsAndCheck), 0) << "closed mask " << closed;
}

// Only a stream that is not open is missing: one whose status cannot be
// told otherwise is open, and left as it is.
TEST(HostCalls, AStandardStreamWhoseStatusCannotBeToldIsKept)
{
    testing_support::FaultHost host;
    host.failCallsFrom(testing_support::HostCall::Status, 1, testing_support::hostCode::readFault);
    platform::openMissingStandardStreams();
    EXPECT_EQ(host.callCount(testing_support::HostCall::Open), 0);
}

// A read that meets the end of a file, in order or from a place, gives 0
// bytes and no error, though errno holds one from before.
TEST(HostCalls, AReadAtTheEndOfAFileIsNoFailure)
{
    testing_support::ScratchFolder folder;
    testing_support::writeBytes("in.txt", "ab");
    platform::Handle file = -1;
    ASSERT_EQ(platform::calls.openFile("in.txt", platform::OpenMode::Read, file), 0);
    std::uint8_t bytes[8];
    std::int32_t got = -1;
    ASSERT_EQ(platform::calls.read(file, bytes, 8, got), 0);
    EXPECT_EQ(got, 2);
    errno = EIO;
    EXPECT_EQ(platform::calls.read(file, bytes, 8, got), 0);
    EXPECT_EQ(got, 0);
    errno = EIO;
    EXPECT_EQ(platform::calls.readAt(file, 2, bytes, 8, got), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(platform::calls.close(file), 0);
}

// zaroru started with its input and output closed stops at a count that is
// no number: its report goes to the null device, not into "zaroru.out",
// which it created and left empty.
TEST(HostCalls, AReportNeverLandsInTheProgramsOwnFile)
{
    testing_support::ScratchFolder folder;
    testing_support::writeBytes("zaroru.in", "3x\r\na\r\n");
    const pid_t child = fork();
    if (child == 0) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        execl(ZARORU_PROGRAM, ZARORU_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 106);
    EXPECT_EQ(testing_support::readBytes("zaroru.out"), "");
}

// The processors the process may run on follow its affinity mask: a child
// given one, two or all of them says so (or fewer, where a cgroup's quota
// allows fewer).
TEST(HostCalls, ProcessorsFollowTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned inMask = static_cast<unsigned>(CPU_COUNT(&all));
    EXPECT_GE(platform::processorsAvailable(), 1U);
    EXPECT_LE(platform::processorsAvailable(), inMask);
    for (const unsigned wanted : {1U, 2U}) {
        if (wanted > inMask)
            continue;
        const pid_t child = fork();
        if (child == 0) {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (int cpu = 0, given = 0; cpu < CPU_SETSIZE && given < static_cast<int>(wanted); ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &some);
                    ++given;
                }
            if (sched_setaffinity(0, sizeof some, &some) != 0)
                _exit(100);
            const unsigned seen = platform::processorsAvailable();
            _exit(seen >= 1 && seen <= wanted ? 0 : static_cast<int>(seen));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << wanted << " processors: " << WEXITSTATUS(status);
    }
}

} // namespace
