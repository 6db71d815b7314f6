// Tells whether Wine itself failed to run a program, from the run's standard
// error and output saved in files (wine_failures.h), for the launcher of the
// unit tests under Wine (tests/wine-run):
//
//   wine_failed STDERR-FILE STDOUT-FILE
//
// Exit status 0, with Wine's own lines on standard output, where Wine
// failed; 1 where the run shows no failure of Wine's; 2 for a file that
// cannot be read.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "wine_failures.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: wine_failed STDERR-FILE STDOUT-FILE\n";
        return 2;
    }
    std::ifstream errors(argv[1], std::ios::binary);
    std::ifstream output(argv[2], std::ios::binary);
    if (!errors || !output) {
        std::cerr << "wine_failed: cannot read " << (errors ? argv[2] : argv[1]) << '\n';
        return 2;
    }
    const std::string standardError(std::istreambuf_iterator<char>(errors), {});
    const bool wroteOutput = output.peek() != std::ifstream::traits_type::eof();
    const std::string failure = wine_failures::wineFailureIn(standardError, wroteOutput);
    std::cout << failure;
    return failure.empty() ? 1 : 0;
}
