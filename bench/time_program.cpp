// Runs a program with no arguments in a folder, several times, and prints
// the fastest and the median wall time and the largest peak resident memory
// (the program's standard output is discarded):
//   time_program FOLDER RUNS PROGRAM
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: time_program FOLDER RUNS PROGRAM\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    std::vector<double> seconds;
    long peakKilobytes = 0;
    int lastStatus = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int nothing = open("/dev/null", O_WRONLY);
            if (chdir(argv[1]) != 0 || nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0)
                _exit(126);
            execl(argv[3], argv[3], static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
        lastStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("min %.3f s  median %.3f s  peak %.1f MB  status %d\n", seconds.front(), seconds[seconds.size() / 2],
                static_cast<double>(peakKilobytes) / 1024.0, lastStatus);
    return 0;
}
