// The programs under the limits a host may set on a process: a small stack,
// on which each program runs as it runs without the limit; and a limit on
// address space near what rudeziv's items need, under which it still gives
// its count.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A sanitizer reserves terabytes of address space for its shadow memory, so
// a program built with one cannot run under a limit on address space at all.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

struct Ended {
    int status = -1; // the exit status, or -1 if it ended by a signal
    std::string output;
};

// Runs `program` in the current folder with `resource` limited to `limit`
// bytes, and reads the file it writes.
Ended runLimited(const char* program, int resource, rlim_t limit, const char* outputName)
{
    std::error_code ignored;
    fs::remove(outputName, ignored);
    const pid_t child = fork();
    if (child == 0) {
        const rlimit bound{limit, limit};
        if (setrlimit(resource, &bound) != 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing_support::readBytes(outputName)};
}

Ended runUnlimited(const char* program, const char* outputName)
{
    return runLimited(program, RLIMIT_STACK, RLIM_INFINITY, outputName);
}

std::string requestFile(std::int64_t claimed, std::int32_t slots, std::size_t count,
                        const std::function<std::int64_t(std::size_t)>& item)
{
    std::string text = std::to_string(claimed) + " " + std::to_string(slots) + "\n";
    for (std::size_t at = 0; at < count; ++at)
        text += std::to_string(item(at)) + (at % 10 == 9 ? "\n" : " ");
    return text;
}

// Each program on inputs that reach each of its ways of reading: a short
// one, and one long enough for its large tables (and for rudeziv, for its
// reading thread), under a stack of 64 KiB.
TEST(ProgramLimits, EveryProgramRunsOnASmallStackAsWithout)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(12);
    std::string longRun(std::size_t{2} * 100000, '>');
    for (std::size_t at = 1; at < longRun.size(); at += 2 + random() % 3)
        longRun[at] = '<';
    std::string entries = "1000\r\n";
    for (int entry = 0; entry < 1000; ++entry)
        entries += std::to_string(random()) + "\r\n";
    const struct {
        const char* program;
        const char* input;
        const char* output;
        std::string bytes;
    } cases[] = {
        {RUDEZIV_PROGRAM, "rudeziv.in", "rudeziv.out", "7 2\n1 2 3 1 2 3 1\n"},
        {RUDEZIV_PROGRAM, "rudeziv.in", "rudeziv.out",
         requestFile(400000, 10, 400000, [&](std::size_t) { return random() % 100; })},
        {RUDEZIV_PROGRAM, "rudeziv.in", "rudeziv.out",
         requestFile(200000, 40, 200000,
                     [&](std::size_t) { return static_cast<std::int32_t>(random() % 5000) * 7919; })},
        {DADORA_PROGRAM, "dadora.in", "dadora.out", "3\r\n>>><<<\r\n"},
        {DADORA_PROGRAM, "dadora.in", "dadora.out", std::to_string(longRun.size() / 2) + "\r\n" + longRun + "\r\n"},
        {ZARORU_PROGRAM, "zaroru.in", "zaroru.out", "3\r\nb\r\na\r\nc\r\n"},
        {ZARORU_PROGRAM, "zaroru.in", "zaroru.out", entries},
    };
    constexpr rlim_t smallStack = rlim_t{64} * 1024;
    for (const auto& c : cases) {
        testing_support::writeBytes(c.input, c.bytes);
        const Ended without = runUnlimited(c.program, c.output);
        ASSERT_EQ(without.status, 0) << c.program << " on " << c.bytes.size() << " bytes";
        const Ended with = runLimited(c.program, RLIMIT_STACK, smallStack, c.output);
        EXPECT_EQ(with.status, 0) << c.program << " on " << c.bytes.size() << " bytes";
        EXPECT_EQ(with.output, without.output) << c.program << " on " << c.bytes.size() << " bytes";
        fs::remove(c.input);
    }
}

// The least address space, to 256 KiB, in which rudeziv counts the file in
// the current folder as it does without a limit.
rlim_t leastAddressSpace(const std::string& count)
{
    rlim_t enough = rlim_t{1} << 30;
    rlim_t tooLittle = 0;
    while (enough - tooLittle > (rlim_t{1} << 18)) {
        const rlim_t tried = (enough + tooLittle) / 2;
        const Ended ended = runLimited(RUDEZIV_PROGRAM, RLIMIT_AS, tried, "rudeziv.out");
        (ended.status == 0 && ended.output == count ? enough : tooLittle) = tried;
    }
    return enough;
}

// `count` different random 32-bit items, in random order.
std::vector<std::int32_t> differentItems(std::mt19937& random, std::size_t count)
{
    std::vector<std::int32_t> items;
    while (items.size() < count) {
        while (items.size() < count + count / 16)
            items.push_back(static_cast<std::int32_t>(random()));
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
    }
    items.resize(count);
    std::shuffle(items.begin(), items.end(), random);
    return items;
}

// rudeziv needs little more address space for a file of wide items than
// their latest positions take: beyond what it needs for a file of seven
// requests, 32 bytes for each different item (eight for its entry, in a
// hash table at most three quarters full and at least three eighths, and
// the half as large one it is copied from as it doubles), and nothing for
// each request. So a file that claims far more requests than it holds, or
// repeats its items, needs no more.
TEST(ProgramLimits, RudezivCountsWideItemsInLittleMoreThanTheyTake)
{
    if (sanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under a limit on address space";
    testing_support::ScratchFolder folder;
    testing_support::writeBytes("rudeziv.in", "7 2\n1 2 3 1 2 3 1\n");
    const rlim_t own = leastAddressSpace("5\r\n");
    std::mt19937 random(3);
    const struct {
        const char* name;
        std::int64_t claimed; // 0: as many as the file holds
        std::int32_t slots;
        std::size_t different;
        std::size_t repeats; // of each item, in turn
    } cases[] = {
        {"a million items, claimed 2^31 - 1", 2147483647, 1000, 1000000, 1},
        {"two million items", 0, 5, 2000000, 1},
        {"a million items, each twice", 0, 5, 1000000, 2},
        {"ten items, each 200,000 times", 0, 5, 10, 200000},
    };
    for (const auto& c : cases) {
        const std::vector<std::int32_t> items = differentItems(random, c.different);
        const std::size_t requests = c.different * c.repeats;
        testing_support::writeBytes(
            "rudeziv.in", requestFile(c.claimed != 0 ? c.claimed : static_cast<std::int64_t>(requests), c.slots,
                                      requests, [&](std::size_t at) { return items[at % c.different]; }));
        const Ended without = runUnlimited(RUDEZIV_PROGRAM, "rudeziv.out");
        ASSERT_EQ(without.status, 0) << c.name;
        const rlim_t limit = own + 32 * static_cast<rlim_t>(c.different);
        const Ended with = runLimited(RUDEZIV_PROGRAM, RLIMIT_AS, limit, "rudeziv.out");
        EXPECT_EQ(with.status, 0) << c.name << ", " << limit / 1024 << " KiB";
        EXPECT_EQ(with.output, without.output) << c.name << ", " << limit / 1024 << " KiB";
    }
}

} // namespace
