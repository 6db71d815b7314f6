// The rules above the raw host calls, with the n-th raw call failing
// beneath them: what the guarded files then report (their error numbers)
// and what rudeziv makes of it (the host's code its message gives, or what
// it reads), for opening a file to read, for creating or emptying one to
// write, and for the entropy and the reading thread of rudeziv's count.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fault_host.h"
#include "host_policy.h"
#include "planner.h"
#include "previous_requests.h"
#include "scratch_folder.h"
#include "textfiles/textfiles.h"

namespace {

using testing_support::FaultHost;
using testing_support::HostCall;
using testing_support::readBytes;
using testing_support::writeBytes;
namespace hostCode = testing_support::hostCode;

struct Fault {
    HostCall call;
    int n;
    platform::ErrorCode code;
};

void plan(FaultHost& host, const std::vector<Fault>& faults)
{
    for (const Fault& fault : faults)
        host.failCall(fault.call, fault.n, fault.code);
}

// The number the guarded files leave pending for opening `name`, and the
// first number they read from it when it opens.
std::int16_t guardedReading(const char* name, const std::vector<Fault>& faults, std::int32_t& first)
{
    using namespace textfiles;
    FaultHost host;
    plan(host, faults);
    pendingFailure = 0;
    TextFile file;
    assignFile(file, name);
    openForReading(file);
    const std::int16_t number = pendingFailure;
    first = number == 0 ? readLongInteger(file) : 0;
    if (file.mode != FileMode::Closed)
        closeFile(file);
    EXPECT_EQ(host.handlesOpen(), 0) << "handles left open";
    pendingFailure = 0;
    return number;
}

// How many requests rudeziv reads from "rudeziv.in".
std::int32_t rudezivReading(const std::vector<Fault>& faults)
{
    FaultHost host;
    plan(host, faults);
    planner::resetTables();
    planner::countRequests();
    EXPECT_EQ(host.handlesOpen(), 0) << "handles left open";
    return planner::requestCount;
}

// A name that names nothing is looked for in its folder ignoring letter
// case; a listing that cannot be had to its end (here after the match)
// finds nothing, so the name is not found, and a match whose status cannot
// be told is opened as a file would be. An opened file whose status cannot
// be told is read all the same, and interrupted calls are made again. No
// way leaves a handle open.
TEST(HostPolicy, OpeningToReadWithRawCallsFailing)
{
    const platform::ErrorCode interrupted = platform::interrupted;
    const struct {
        const char* name;
        const char* fileName;
        std::vector<Fault> faults;
        std::int16_t number;
    } cases[] = {
        {"an interrupted open is made again", "rudeziv.in", {{HostCall::Open, 1, interrupted}}, 0},
        {"an interrupted read is made again", "rudeziv.in", {{HostCall::Read, 1, interrupted}}, 0},
        {"a status that cannot be told", "rudeziv.in", {{HostCall::Status, 1, hostCode::unnamedFault}}, 0},
        {"a name in another letter case", "RUDEZIV.IN", {}, 0},
        {"a folder that cannot be listed", "RUDEZIV.IN", {{HostCall::OpenFolder, 1, hostCode::accessDenied}}, 2},
        {"a listing that fails before its end", "RUDEZIV.IN", {{HostCall::NextEntry, 4, hostCode::readFault}}, 2},
        {"a match whose status cannot be told", "RUDEZIV.IN", {{HostCall::StatusOfName, 1, hostCode::unnamedFault}}, 0},
        {"a match that cannot be opened", "RUDEZIV.IN", {{HostCall::Open, 2, hostCode::accessDenied}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lookedFor = std::string(c.fileName) != "rudeziv.in";
        if (lookedFor && platform::namesIgnoreLetterCase)
            continue; // the host finds the name itself
        testing_support::ScratchFolder folder;
        writeBytes(c.fileName, "3 1 7 7 7");
        std::int32_t first = 0;
        EXPECT_EQ(guardedReading("rudeziv.in", c.faults, first), c.number) << c.name;
        EXPECT_EQ(first, c.number == 0 ? 3 : 0) << c.name;
        EXPECT_EQ(rudezivReading(c.faults), c.number == 0 ? 3 : 0) << c.name;
    }
}

enum class Before : std::uint8_t { NoFile, OldFile, ReadOnlyFile };
enum class After : std::uint8_t { Written, Kept, NotMade };

void makeFile(Before before)
{
    if (before == Before::NoFile)
        return;
    writeBytes("rudeziv.out", "old");
    if (before == Before::ReadOnlyFile)
        std::filesystem::permissions("rudeziv.out",
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
}

// What "rudeziv.out" holds, given what a successful write puts there.
After afterwards(const std::string& written)
{
    if (!std::filesystem::exists("rudeziv.out"))
        return After::NotMade;
    const std::string bytes = readBytes("rudeziv.out");
    std::filesystem::permissions("rudeziv.out", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return bytes == written ? After::Written : bytes == "old" ? After::Kept : After::NotMade;
}

// The number the guarded files leave pending for writing 12 to
// "rudeziv.out".
std::int16_t guardedWriting(const std::vector<Fault>& faults)
{
    using namespace textfiles;
    FaultHost host;
    plan(host, faults);
    pendingFailure = 0;
    TextFile file;
    assignFile(file, "rudeziv.out");
    openForWriting(file);
    if (pendingFailure == 0) {
        writeInteger(file, 12, 0);
        closeFile(file);
    }
    EXPECT_EQ(host.handlesOpen(), 0) << "handles left open";
    const std::int16_t number = pendingFailure;
    pendingFailure = 0;
    return number;
}

// The host's code that rudeziv keeps for its message, writing 42.
platform::ErrorCode rudezivWriting(const std::vector<Fault>& faults)
{
    FaultHost host;
    plan(host, faults);
    planner::resetTables();
    planner::misses = 42;
    planner::writeMisses();
    EXPECT_EQ(host.handlesOpen(), 0) << "handles left open";
    return planner::resultWriteError;
}

// A file is made by an exclusive create; one found there is opened again
// as it is, looked at, refused if it is read-only and emptied otherwise.
// Whatever refuses on that way is the reason, a file found there is left as
// it was, and closed again; where the name names nothing by the second open
// (a link to nothing, a file gone in between), it is made anew.
TEST(HostPolicy, CreatingToWriteWithRawCallsFailing)
{
    using enum HostCall;
    using enum Before;
    using enum After;
    const platform::ErrorCode interrupted = platform::interrupted;
    const platform::ErrorCode notFound = platform::notFound;
    const platform::ErrorCode readOnlyDisk = hostCode::writeProtected;
    const platform::ErrorCode tooMany = hostCode::tooManyOpenFiles;
    const platform::ErrorCode unnamed = hostCode::unnamedFault;
    const platform::ErrorCode writeFault = hostCode::writeFault;
    const platform::ErrorCode denied = hostCode::accessDenied;
    const struct {
        const char* name;
        std::vector<Fault> faults;
        platform::ErrorCode kept; // by rudeziv, for its message
        std::int16_t number;      // of the guarded files
        Before before;
        After after;
    } cases[] = {
        {"an interrupted create is made again", {{Open, 1, interrupted}}, 0, 0, NoFile, Written},
        {"a refused create", {{Open, 1, readOnlyDisk}}, readOnlyDisk, 150, NoFile, NotMade},
        {"a second open that fails", {{Open, 2, tooMany}}, tooMany, 4, OldFile, Kept},
        {"a status that cannot be told", {{Status, 1, unnamed}}, unnamed, 162, OldFile, Kept},
        {"a file that cannot be emptied", {{Truncate, 1, writeFault}}, writeFault, 160, OldFile, Kept},
        {"a read-only file, whatever its close gives", {{Close, 1, unnamed}}, denied, 5, ReadOnlyFile, Kept},
        {"a name that names nothing by the second open", {{Open, 2, notFound}}, 0, 0, OldFile, Written},
        {"a name made anew, refused", {{Open, 2, notFound}, {Open, 3, readOnlyDisk}}, readOnlyDisk, 150, OldFile, Kept},
        {"an interrupted write is made again", {{Write, 1, interrupted}}, 0, 0, NoFile, Written},
        {"an interrupted close has closed", {{Close, 1, interrupted}}, 0, 0, OldFile, Written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScratchFolder folder;
        makeFile(c.before);
        EXPECT_EQ(guardedWriting(c.faults), c.number) << c.name;
        EXPECT_EQ(afterwards("12"), c.after) << c.name;
        std::filesystem::remove("rudeziv.out");
        makeFile(c.before);
        EXPECT_EQ(rudezivWriting(c.faults), c.kept) << c.name;
        EXPECT_EQ(afterwards("42\r\n"), c.after) << c.name;
    }
}

// Without entropy the hash multipliers are fixed and the count is the
// same; without a thread the reading ahead is done on the counting thread.
// Files of 300,000 requests: of wide items, counted in the table of next
// uses, whose hashes are drawn, and of small ones, read ahead and counted
// forwards.
TEST(HostPolicy, CountingWithoutEntropyOrAThread)
{
    testing_support::ScratchFolder folder;
    const struct {
        const char* name;
        std::int64_t itemsBelow;
        HostCall call;
        platform::ErrorCode code;
        bool everyCall;
        int leastCalls;
    } cases[] = {
        {"no entropy", 2000003, HostCall::Entropy, hostCode::unnamedFault, true, 1},
        {"an interrupted draw, made again", 2000003, HostCall::Entropy, platform::interrupted, false, 2},
        {"no thread", 997, HostCall::StartThread, hostCode::unnamedFault, false, 1},
        {"no thread at all, nor for reading ahead", 997, HostCall::StartThread, hostCode::unnamedFault, true, 2},
    };
    for (const auto& c : cases) {
        constexpr std::int64_t count = 300000;
        std::string text = std::to_string(count) + " 50\n";
        for (std::int64_t at = 0; at < count; ++at)
            text += std::to_string(at * 7919 % c.itemsBelow) + " ";
        writeBytes("rudeziv.in", text);
        planner::resetTables();
        planner::countRequests();
        const std::int32_t misses = planner::misses;
        FaultHost host;
        c.everyCall ? host.failCallsFrom(c.call, 1, c.code) : host.failCall(c.call, 1, c.code);
        planner::resetTables();
        planner::countRequests();
        EXPECT_EQ(planner::misses, misses) << c.name;
        EXPECT_GE(host.callCount(c.call), c.leastCalls) << c.name;
    }
}

// Each draw asks the system once, and again where a signal interrupted the
// draw. Without entropy every draw gives one fixed value, which still
// spreads items over the buckets of a multiply-shift hash (0 would put them
// all in the first).
TEST(HostPolicy, DrawingEntropyWithRawCallsFailing)
{
    const platform::ErrorCode interrupted = platform::interrupted;
    const platform::ErrorCode none = hostCode::unnamedFault;
    const struct {
        const char* name;
        std::vector<Fault> faults;
        int noneFrom; // the first call that gives no entropy, and every later one; 0 for none
        int calls;    // of two draws
        bool fixed;
    } cases[] = {
        {"entropy", {}, 0, 2, false},
        {"an interrupted draw", {{HostCall::Entropy, 1, interrupted}}, 0, 3, false},
        {"no entropy", {}, 1, 2, true},
        {"no entropy after an interrupted draw", {{HostCall::Entropy, 1, interrupted}}, 2, 3, true},
    };
    for (const auto& c : cases) {
        FaultHost host;
        plan(host, c.faults);
        if (c.noneFrom != 0)
            host.failCallsFrom(HostCall::Entropy, c.noneFrom, none);
        const std::uint64_t first = platform::drawEntropy();
        const std::uint64_t second = platform::drawEntropy();
        EXPECT_EQ(host.callCount(HostCall::Entropy), c.calls) << c.name;
        EXPECT_EQ(first == second, c.fixed) << c.name;
        if (!c.fixed)
            continue; // a drawn multiplier spreads items only most of the time
        planner::PositionHashTable table;
        table.multiplier = first | 1;
        table.bits = 4;
        std::set<std::size_t> buckets;
        for (std::int32_t item = 0; item < 64; ++item)
            buckets.insert(table.bucketOf(item));
        EXPECT_GE(buckets.size(), 8U) << c.name;
    }
}

// Room for more than the address space holds, whose size rounded up to
// large pages would wrap around, is refused.
TEST(HostPolicy, RoomBeyondTheAddressSpaceIsRefused)
{
    for (const std::size_t bytes : {SIZE_MAX, SIZE_MAX - 4096})
        for (const platform::RoomUse use : {platform::RoomUse::Scattered, platform::RoomUse::InOrder})
            EXPECT_EQ(platform::takeZeroedRoom(bytes, use), nullptr) << bytes;
}

// A host whose control groups are files of the test's own: the names of
// the list and of the groups' folder are looked for under `root`, and the
// affinity mask holds 8 processors. With `interruptingFirstOpens`, the
// first open of each of those names is interrupted by a signal.
struct ControlGroupHost {
    static inline platform::Calls real{};
    static inline std::string root;
    static inline bool interrupting = false;
    static inline std::set<std::string> interrupted;

    ControlGroupHost(const std::string& folder, bool interruptingFirstOpens)
    {
        real = platform::calls;
        root = folder;
        interrupting = interruptingFirstOpens;
        interrupted.clear();
        platform::calls.processorsInAffinity = [] { return 8U; };
        platform::calls.openFile = [](const char* name, platform::OpenMode mode, platform::Handle& handle) {
            const std::string asked = name;
            const bool ours =
                asked.starts_with("/proc/self/cgroup") ||
                (platform::controlGroupFolder != nullptr && asked.starts_with(platform::controlGroupFolder));
            if (ours && interrupting && interrupted.insert(asked).second)
                return platform::interrupted;
            return real.openFile(ours ? (root + asked).c_str() : name, mode, handle);
        };
    }
    ControlGroupHost(const ControlGroupHost&) = delete;
    ControlGroupHost& operator=(const ControlGroupHost&) = delete;
    ~ControlGroupHost() { platform::calls = real; }
};

// The processors a process may run on are the fewest its affinity mask and
// its control groups' quotas of processor time allow, the quotas rounded up
// to whole processors, in either version of control groups and in any of
// the groups above its own; a period of 0 is no quota. Where the host has
// no control groups, the mask alone counts. An interrupted open of a
// group's file is made again.
TEST(HostPolicy, ProcessorsFollowTheQuotasOfTheControlGroups)
{
    testing_support::ScratchFolder folder;
    const std::string v2 = "/sys/fs/cgroup";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        unsigned processors;
    } cases[] = {
        {"no list of groups", {}, 8},
        {"version 2, no quota", {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "/a/cpu.max", "max 100000\n"}}, 8},
        {"version 2, a quota of 1.5", {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "/a/cpu.max", "150000 100000\n"}}, 2},
        {"version 2, a lower quota above",
         {{"/proc/self/cgroup", "0::/a/b\n"},
          {v2 + "/a/b/cpu.max", "400000 100000\n"},
          {v2 + "/a/cpu.max", "300000 100000\n"},
          {v2 + "/cpu.max", "max 100000\n"}},
         3},
        {"version 2, less than one", {{"/proc/self/cgroup", "0::/\n"}, {v2 + "/cpu.max", "20000 100000\n"}}, 1},
        {"version 2, more than the mask", {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "/a/cpu.max", "5000000 100000"}}, 8},
        {"version 2, an unreadable quota", {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "/a/cpu.max", "lots\n"}}, 8},
        {"version 2, a period of 0", {{"/proc/self/cgroup", "0::/a\n"}, {v2 + "/a/cpu.max", "150000 0\n"}}, 8},
        {"version 1, the cpu controller's group",
         {{"/proc/self/cgroup", "12:memory:/m\n4:cpu,cpuacct:/c\n"},
          {v2 + "/cpu,cpuacct/c/cpu.cfs_quota_us", "250000\n"},
          {v2 + "/cpu,cpuacct/c/cpu.cfs_period_us", "100000\n"}},
         3},
        {"version 1, the cpu controller's group before another",
         {{"/proc/self/cgroup", "4:cpu,cpuacct:/c\n12:memory:/m\n"},
          {v2 + "/cpu,cpuacct/c/cpu.cfs_quota_us", "250000\n"},
          {v2 + "/cpu,cpuacct/c/cpu.cfs_period_us", "100000\n"}},
         3},
        {"version 1, no quota",
         {{"/proc/self/cgroup", "4:cpu:/c\n"},
          {v2 + "/cpu/c/cpu.cfs_quota_us", "-1\n"},
          {v2 + "/cpu/c/cpu.cfs_period_us", "100000\n"}},
         8},
        {"version 1, another controller's quota",
         {{"/proc/self/cgroup", "4:cpuset:/c\n"},
          {v2 + "/cpuset/c/cpu.cfs_quota_us", "100000\n"},
          {v2 + "/cpuset/c/cpu.cfs_period_us", "100000\n"}},
         8},
        {"a line that is no group", {{"/proc/self/cgroup", "garbage\n0:\n"}}, 8},
        {"a hierarchy without controllers that is not version 2's",
         {{"/proc/self/cgroup", "3::/a\n"}, {v2 + "/a/cpu.max", "100000 100000\n"}},
         8},
    };
    for (const auto& c : cases) {
        const std::string root = (folder.path() / c.name).string();
        for (const auto& [name, text] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
            writeBytes(root + name, text);
        }
        for (const bool interruptingFirstOpens : {false, true}) {
            const ControlGroupHost host(root, interruptingFirstOpens);
            EXPECT_EQ(platform::processorsAvailable(), platform::controlGroupList != nullptr ? c.processors : 8U)
                << c.name << (interruptingFirstOpens ? ", opens interrupted" : "");
        }
    }
}

} // namespace
