// How many processors the process may run on. The affinity mask says which
// it may be scheduled on; a container commonly also limits its processor
// time by a control group's quota, which the mask does not show: a program
// that started a thread for every processor of the mask would then share
// the quota among more threads than it can run at once, each waiting its
// turn. The quotas are read from the control groups' own files, by the
// file rules above the raw host calls (an interrupted call made again).
#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "host_policy.h"

namespace platform {

namespace {

// The start of a small text file (all the control groups' files are), or
// nothing where it cannot be read.
std::string startOfFile(const std::string& name)
{
    Handle handle = 0;
    if (openAsNamed(name.c_str(), handle) != 0)
        return {};
    std::uint8_t text[4096];
    std::int32_t got = 0;
    const bool read = readSome(handle, text, static_cast<std::int32_t>(sizeof text), got) == 0;
    (void)close(handle); // read only: closing loses nothing
    return read ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(got)) : std::string();
}

// Whole processors for a quota of processor time over a period, rounded
// up; UINT_MAX for no quota.
unsigned processorsOfQuota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return UINT_MAX;
    return static_cast<unsigned>(std::min<long long>(quota / period + (quota % period != 0), UINT_MAX));
}

// Reads a decimal number from `text` on, after white space, and moves
// `text` past it; false where there is none, or it is out of range.
bool readNumber(const char*& text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    const bool read = end != text && errno == 0;
    text = end;
    return read;
}

// The quota of one group: in version 2 its "cpu.max" holds "QUOTA PERIOD"
// ("max PERIOD" for none); in version 1 the cpu controller's group holds
// "cpu.cfs_quota_us" (-1 for none) and "cpu.cfs_period_us".
unsigned processorsOfGroup(const std::string& group, bool version2)
{
    long long quota = -1;
    long long period = 0;
    const std::string both = version2 ? startOfFile(group + "/cpu.max") : std::string();
    const std::string quotaText = version2 ? both : startOfFile(group + "/cpu.cfs_quota_us");
    const std::string periodText = version2 ? std::string() : startOfFile(group + "/cpu.cfs_period_us");
    const char* text = quotaText.c_str();
    if (!readNumber(text, quota))
        return UINT_MAX;
    if (!version2)
        text = periodText.c_str();
    if (!readNumber(text, period))
        return UINT_MAX;
    return processorsOfQuota(quota, period);
}

// The least quota of a line of the list ("ID:CONTROLLERS:PATH"), of its
// group and of every group above it; UINT_MAX for a line that names no
// group that limits processor time (version 2's line is "0::PATH").
unsigned processorsOfListLine(const std::string& line)
{
    const std::size_t firstColon = line.find(':');
    const std::size_t secondColon = firstColon == std::string::npos ? firstColon : line.find(':', firstColon + 1);
    if (secondColon == std::string::npos)
        return UINT_MAX;
    const std::string controllers = line.substr(firstColon + 1, secondColon - firstColon - 1);
    const bool version2 = line.compare(0, firstColon, "0") == 0 && controllers.empty();
    const bool version1Cpu = (',' + controllers + ',').find(",cpu,") != std::string::npos;
    if (!version2 && !version1Cpu)
        return UINT_MAX;
    const std::string root = std::string(controlGroupFolder) + (version2 ? "" : "/" + controllers);
    unsigned least = UINT_MAX;
    for (std::string path = line.substr(secondColon + 1);; path.resize(path.rfind('/'))) {
        least = std::min(least, processorsOfGroup(root + path, version2));
        if (path.empty() || path == "/" || path.find('/') == std::string::npos)
            break;
    }
    return least;
}

unsigned controlGroupProcessorLimit()
{
    if (controlGroupList == nullptr)
        return UINT_MAX;
    const std::string list = startOfFile(controlGroupList);
    unsigned least = UINT_MAX;
    for (std::size_t lineStart = 0; lineStart < list.size();) {
        const std::size_t lineEnd = std::min(list.find('\n', lineStart), list.size());
        least = std::min(least, processorsOfListLine(list.substr(lineStart, lineEnd - lineStart)));
        lineStart = lineEnd + 1;
    }
    return least;
}

} // namespace

unsigned processorsAvailable()
{
    const unsigned inAffinity = std::max(calls.processorsInAffinity(), 1U);
    return std::max(1U, std::min(inAffinity, controlGroupProcessorLimit()));
}

} // namespace platform
