// Runs programs with no arguments in a folder, taking turns, and prints for
// each the fastest and the median wall time and the largest peak resident
// memory (their standard output is discarded). Taking turns keeps a drift in
// the machine's speed from favouring one of them.
//   time_program FOLDER RUNS PROGRAM...
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Timing {
    std::vector<double> seconds;
    long peakKilobytes = 0;
    int lastStatus = 0;
};

void runOnce(const char* folder, const char* program, Timing& timing)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_WRONLY);
        if (chdir(folder) != 0 || nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timing.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    timing.peakKilobytes = std::max(timing.peakKilobytes, usage.ru_maxrss);
    timing.lastStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: time_program FOLDER RUNS PROGRAM...\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    std::vector<Timing> timings(static_cast<std::size_t>(argc - 3));
    for (int run = 0; run < runs; ++run)
        for (int program = 3; program < argc; ++program)
            runOnce(argv[1], argv[program], timings[static_cast<std::size_t>(program - 3)]);
    for (std::size_t program = 0; program < timings.size(); ++program) {
        Timing& timing = timings[program];
        std::sort(timing.seconds.begin(), timing.seconds.end());
        std::printf("min %.4f s  median %.4f s  peak %.1f MB  status %d\n", timing.seconds.front(),
                    timing.seconds[timing.seconds.size() / 2], static_cast<double>(timing.peakKilobytes) / 1024.0,
                    timing.lastStatus);
    }
    return 0;
}
