// Wine's own failures to run a program, told apart from the program's own
// by what Wine writes on the program's standard error: its client's lost
// connection to the Wine server (a server that shut down or was killed as
// the program started), the server's own reports, and the loader's
// failures to start the server or the process. The texts are Wine's own,
// as its loader, ntdll and wineserver print them. The programs under test
// never begin a line so. Not among them: what Wine prints about the
// program itself, a crash ("wine: Unhandled page fault ...") or a call it
// does not implement ("wine: Call from ... to unimplemented function"),
// which are the program's failures, and notes after which the program runs
// on ("wine: created the configuration directory ...").
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace wine_failures {

struct Sign {
    const char* start; // what begins the line
    // Only while the program has said nothing yet: on standard error every
    // line before this one is Wine's, and standard output is empty.
    bool beforeTheProgram;
};

constexpr Sign signs[] = {
    // The client and the server: the connection broke or speaks another
    // protocol version ("wine client error:0: recvmsg: Connection reset by
    // peer"); a server started by this client reports on its stderr.
    {"wine client error:", false},
    {"wineserver: ", false},
    // The loader, and the start of the process.
    {"wine: could not load ntdll.so", false},
    {"wine: __wine_main function not found", false},
    {"wine: could not load kernel32.dll", false},
    {"wine: could not find BaseThreadInitThunk", false},
    {"wine: failed to create main module", false},
    {"wine: failed to load start.exe", false},
    {"wine: failed to map the shared user data", false},
    // The prefix, and the start of the server.
    {"wine: cannot use directory ", false},
    {"wine: cannot create ", false},
    {"wine: could not determine your home directory", false},
    {"wine: '", false}, // "'...' is not owned by you", "'...' is a 64-bit installation"
    {"wine: could not exec wineserver", false},
    {"wine: could not exec the wine loader", false},
    {"wine: for some mysterious reason, the wine server", false},
    {"wine: a wine server seems to be running, but I cannot connect to it", false},
    {"wine: the file system of ", false},
    {"wine: error ", false}, // "error opening wineserver tmpdir file" and the like
    {"wine: unable to create wineserver tmpdir", false},
    {"wine: Bad server socket", false},
    {"wine: wineserver doesn't support", false},
    // The loader's errors ("0024:err:module:import_dll ..."), shown where
    // WINEDEBUG lets them through.
    {"err:module:", true},
};

// The line without the thread and process numbers in front of a debug
// line ("0024:", "0020:0024:").
inline std::string_view withoutThreadNumbers(std::string_view line)
{
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    while (line.size() > 5 && line[4] == ':' && std::all_of(line.begin(), line.begin() + 4, hexDigit))
        line.remove_prefix(5);
    return line;
}

inline const Sign* signOf(std::string_view line)
{
    const std::string_view text = withoutThreadNumbers(line);
    for (const Sign& sign : signs)
        if (text.rfind(sign.start, 0) == 0)
            return &sign;
    return nullptr;
}

// The lines of a run's standard error that tell that Wine failed to run
// the program, or nothing when none do (the program ran, and whatever went
// wrong is its own). `wroteOutput`: the program wrote on standard output.
inline std::string wineFailureIn(const std::string& standardError, bool wroteOutput)
{
    std::string found;
    bool programSpoke = wroteOutput;
    std::size_t start = 0;
    while (start < standardError.size()) {
        std::size_t end = standardError.find('\n', start);
        end = end == std::string::npos ? standardError.size() : end;
        std::string_view line(standardError.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const Sign* const sign = signOf(line);
        if (sign != nullptr && !(sign->beforeTheProgram && programSpoke))
            found.append(line).append("\n");
        else if (!line.empty())
            programSpoke = true;
        start = end + 1;
    }
    return found;
}

} // namespace wine_failures
