// Runs programs with no arguments in a folder, taking turns, and prints for
// each the fastest and the median wall time and the largest peak resident
// memory. Taking turns keeps a drift in the machine's speed from favouring
// one of them; each program runs the same number of times.
//
// Every run must end as the first run of the same program did: the same
// exit status (and 0 at that), the same standard output and the same
// output files (the folder's *.out files, read right after the run), so
// that a program that failed early is never timed as fast. Otherwise the
// run is reported and the exit status is 1.
//   time_program FOLDER RUNS PROGRAM...
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "checked_io.h"

namespace fs = std::filesystem;

namespace {

// What a run left: its status, what it printed, and the output files.
struct Ending {
    int status = 0;
    std::string printed;
    std::map<std::string, std::string> outputs;

    bool operator==(const Ending&) const = default;
};

struct Timing {
    std::vector<double> seconds;
    long peakKilobytes = 0;
    Ending first;
};

std::string contentOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Ending runOnce(const char* folder, const char* program, Timing& timing)
{
    const fs::path printedFile = fs::temp_directory_path() / ("time_program." + std::to_string(getpid()));
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int printed = open(printedFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (chdir(folder) != 0 || printed < 0 || dup2(printed, STDOUT_FILENO) < 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timing.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    timing.peakKilobytes = std::max(timing.peakKilobytes, usage.ru_maxrss);

    Ending ending;
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ending.printed = contentOf(printedFile);
    fs::remove(printedFile);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".out")
            ending.outputs[entry.path().filename().string()] = contentOf(entry.path());
    return ending;
}

} // namespace

int main(int argc, char** argv)
{
    const char usage[] = "usage: time_program FOLDER RUNS PROGRAM...\n";
    if (argc < 4) {
        (void)std::fputs(usage, stderr);
        return 2;
    }
    const long long runs = checked_io::numberArgument(argv[2], 1, usage);
    std::vector<Timing> timings(static_cast<std::size_t>(argc - 3));
    bool alike = true;
    for (long long run = 0; run < runs; ++run) {
        for (int program = 3; program < argc; ++program) {
            Timing& timing = timings[static_cast<std::size_t>(program - 3)];
            const Ending ending = runOnce(argv[1], argv[program], timing);
            if (run == 0) {
                timing.first = ending;
                if (ending.status != 0) {
                    (void)std::fprintf(stderr, "%s ended with status %d\n", argv[program], ending.status);
                    alike = false;
                }
            } else if (!(ending == timing.first)) {
                (void)std::fprintf(stderr, "%s run %lld ended otherwise than its first run\n", argv[program], run + 1);
                alike = false;
            }
        }
    }
    for (std::size_t program = 0; program < timings.size(); ++program) {
        Timing& timing = timings[program];
        std::sort(timing.seconds.begin(), timing.seconds.end());
        (void)std::printf("min %.5f s  median %.5f s  peak %.1f MB  status %d\n", timing.seconds.front(),
                          timing.seconds[timing.seconds.size() / 2], static_cast<double>(timing.peakKilobytes) / 1024.0,
                          timing.first.status);
    }
    return alike ? 0 : 1;
}
