// Runs one whole-program case: a program started with no arguments in a
// fresh folder that holds the case's files, then compared byte for byte.
//
//   case_runner [--no-root-cases] [--launcher COMMAND]... [--fuse FAULTY-FS]
//               [--varied-reads] PROGRAM CASE-FOLDER
//
// --no-root-cases runs only what an ordinary user's run can stage: a case
// that needs root is skipped even when the runner is root, so that a
// package's tests run the same cases whoever runs them. Without --fuse, a
// case on the misbehaving file system is skipped.
// --varied-reads runs the case on the misbehaving file system with reads of
// varied sizes, drawn from a seed of the case's name (so a failure comes
// back on every run), so that a suite can run whole on it.
//
// A case folder holds:
//   case.txt  one directive a line ("#" starts a comment):
//               status N               the exit status expected (required)
//               stderr TEXT            standard error must begin with TEXT;
//                                      without it, it must be empty
//               mkdir NAME             a folder NAME in the work folder
//               symlink NAME TARGET    a symbolic link NAME to TARGET
//               readonly NAME          the given file NAME made read-only
//               mode NAME OCTAL        the given file NAME given that mode
//               needs root             skipped unless run as root (and
//                                      without --no-root-cases)
//               user nobody            run as an unprivileged user (needs root)
//               nofile N               open-file limit N for the program
//               readonly-folder        the work folder mounted read-only in a
//                                      private mount namespace (needs root,
//                                      as "needs root" above)
//               fsize N                file-size limit of N bytes
//               launched skip REASON   skipped when run through a launcher
//               broken stdout|stderr   that stream a pipe whose reader is gone
//               closed stdin|stdout|stderr  the program started with that
//                                      descriptor closed; the stream is not
//                                      captured and compares as empty (so a
//                                      case with a closed stdout has no
//                                      stdout file)
//               fault KIND ARGS...     the work folder seen through the
//                                      misbehaving file system (needs FUSE;
//                                      skipped without --fuse): "fault read NAME OFFSET ERR",
//                                      "fault write NAME ERR", "fault space
//                                      NAME BYTES", "fault close NAME ERR",
//                                      "fault varied-reads SEED" (see
//                                      faulty_fs.cpp)
//   given/    files placed in the work folder before the run (may be absent)
//   result/   files expected in the work folder after the run; a given file
//             that is not here must be unchanged, and no other file may appear
//   stdout    the exact standard output (absent: nothing)
//
// Through a launcher (Wine), a run that fails, and whose standard error
// shows that Wine itself failed to run the program (wine_failures.h: a
// server that went away, a start-up that failed), is made again in a fresh
// folder, up to three runs in all; where Wine fails every time, the runner
// says so with Wine's words instead of judging the program. A run whose
// failure is the program's own is never made again.
//
// Exit status: 0 pass, 1 fail, 77 skipped (a directive this run cannot stage).
// On every way out, a failure and a signal to the runner included, the test
// file system is unmounted and the scratch folder removed.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_words.h"
#include "faulty_mount.h"
#include "wine_failures.h"

namespace fs = std::filesystem;

namespace {

constexpr int passed = 0;
constexpr int failed = 1;
constexpr int skipped = 77;
constexpr int runTimeoutSeconds = 120;
constexpr uid_t nobodyId = 65534;

struct Case {
    int status = -1;
    std::optional<std::string> stderrPrefix;
    std::vector<std::string> folders;
    std::map<std::string, std::string> links;
    std::vector<std::string> readOnlyFiles;
    std::map<std::string, fs::perms> modes;
    bool needsRoot = false;
    bool asNobody = false;
    std::optional<rlim_t> openFileLimit;
    bool readOnlyFolder = false;
    std::optional<rlim_t> fileSizeLimit;
    bool brokenStdout = false;
    bool brokenStderr = false;
    bool closed[3] = {}; // by descriptor: stdin, stdout, stderr
    std::vector<fault_words::Fault> faults;
    std::string notLaunchedBecause;
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shows bytes so that CR, LF, 0x1A and the like can be told apart.
std::string visible(const std::string& bytes)
{
    std::ostringstream text;
    text << '"';
    for (unsigned char byte : bytes) {
        if (byte >= 32 && byte < 127 && byte != '\\' && byte != '"')
            text << static_cast<char>(byte);
        else if (byte == '\r')
            text << "\\r";
        else if (byte == '\n')
            text << "\\n";
        else {
            static const char digits[] = "0123456789abcdef";
            text << "\\x" << digits[byte >> 4] << digits[byte & 15];
        }
    }
    text << '"';
    return text.str();
}

// What must be undone on the way out: the scratch folder and the mount in
// it. Held here so that every way out, giveUp's included, undoes it.
struct Leftovers {
    fs::path scratch;
    std::optional<testing_support::FaultyMount> mount;
};
Leftovers leftovers;

// A signal that asks the runner to stop (a test driver's timeout, Ctrl-C);
// the wait for the program notices it.
volatile sig_atomic_t stopSignal = 0;

void cleanUp()
{
    leftovers.mount.reset();
    if (leftovers.scratch.empty())
        return;
    std::error_code ignored;
    // The program may have taken away the owner's rights to its folder.
    fs::permissions(leftovers.scratch / "work", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(leftovers.scratch, ignored);
    leftovers.scratch.clear();
}

[[noreturn]] void leave(int status)
{
    cleanUp();
    std::exit(status);
}

[[noreturn]] void giveUp(const std::string& why)
{
    std::cerr << "case_runner: " << why << '\n';
    leave(failed);
}

[[noreturn]] void skip(const std::string& why)
{
    std::cout << "SKIPPED: " << why << '\n';
    leave(skipped);
}

std::string wordOf(std::istringstream& words)
{
    std::string word;
    words >> word;
    return word;
}

std::string restOf(std::istringstream& words)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    return rest;
}

rlim_t limitOf(std::istringstream& words, const std::string& line)
{
    rlim_t limit = 0;
    if (!(words >> limit))
        giveUp("no limit given: " + line);
    return limit;
}

// The standard descriptor a word names, or giveUp.
int streamOf(const std::string& word, const std::string& line)
{
    const char* const names[] = {"stdin", "stdout", "stderr"};
    for (int descriptor = 0; descriptor < 3; ++descriptor)
        if (word == names[descriptor])
            return descriptor;
    giveUp("no such stream: " + line);
}

using Directive = void (*)(Case&, std::istringstream& words, const std::string& line);

// The directives of case.txt, each by its first word (see the top).
const struct {
    const char* word;
    Directive apply;
} directives[] = {
    {"status", [](Case& c, std::istringstream& words, const std::string&) { words >> c.status; }},
    {"stderr", [](Case& c, std::istringstream& words, const std::string&) { c.stderrPrefix = restOf(words); }},
    {"mkdir", [](Case& c, std::istringstream& words, const std::string&) { c.folders.push_back(wordOf(words)); }},
    {"symlink",
     [](Case& c, std::istringstream& words, const std::string&) {
         const std::string name = wordOf(words);
         c.links[name] = wordOf(words);
     }},
    {"readonly",
     [](Case& c, std::istringstream& words, const std::string&) { c.readOnlyFiles.push_back(wordOf(words)); }},
    {"mode",
     [](Case& c, std::istringstream& words, const std::string& line) {
         const std::string name = wordOf(words);
         unsigned mode = 0;
         if (!(words >> std::oct >> mode) || mode > 07777)
             giveUp("no mode given: " + line);
         c.modes[name] = static_cast<fs::perms>(mode);
     }},
    {"needs",
     [](Case& c, std::istringstream& words, const std::string& line) {
         if (wordOf(words) != "root")
             giveUp("only 'needs root' is known: " + line);
         c.needsRoot = true;
     }},
    {"user",
     [](Case& c, std::istringstream& words, const std::string& line) {
         if (wordOf(words) != "nobody")
             giveUp("only 'user nobody' is known: " + line);
         c.asNobody = true;
     }},
    {"nofile",
     [](Case& c, std::istringstream& words, const std::string& line) { c.openFileLimit = limitOf(words, line); }},
    {"readonly-folder", [](Case& c, std::istringstream&, const std::string&) { c.readOnlyFolder = true; }},
    {"fsize",
     [](Case& c, std::istringstream& words, const std::string& line) { c.fileSizeLimit = limitOf(words, line); }},
    {"broken",
     [](Case& c, std::istringstream& words, const std::string& line) {
         const int stream = streamOf(wordOf(words), line);
         if (stream == STDIN_FILENO)
             giveUp("only stdout or stderr can be broken: " + line);
         (stream == STDOUT_FILENO ? c.brokenStdout : c.brokenStderr) = true;
     }},
    {"closed", [](Case& c, std::istringstream& words,
                  const std::string& line) { c.closed[streamOf(wordOf(words), line)] = true; }},
    {"fault",
     [](Case& c, std::istringstream& words, const std::string& line) {
         std::vector<std::string> arguments;
         for (std::string word; words >> word;)
             arguments.push_back(word);
         const std::optional<fault_words::Fault> fault = fault_words::fromDirective(arguments);
         if (!fault)
             giveUp("unknown fault: " + line);
         c.faults.push_back(*fault);
     }},
    {"launched",
     [](Case& c, std::istringstream& words, const std::string& line) {
         if (wordOf(words) != "skip")
             giveUp("only 'launched skip REASON' is known: " + line);
         c.notLaunchedBecause = restOf(words);
     }},
};

Case readCase(const fs::path& folder)
{
    std::ifstream in(folder / "case.txt");
    if (!in)
        giveUp("no case.txt in " + folder.string());
    Case result;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        const std::string directive = wordOf(words);
        const auto known = std::find_if(std::begin(directives), std::end(directives),
                                        [&](const auto& entry) { return directive == entry.word; });
        if (known == std::end(directives))
            giveUp("unknown directive: " + line);
        known->apply(result, words, line);
    }
    if (result.status < 0)
        giveUp("case.txt gives no status");
    if ((result.closed[STDOUT_FILENO] && result.brokenStdout) || (result.closed[STDERR_FILENO] && result.brokenStderr))
        giveUp("a stream cannot be both closed and broken");
    if (result.closed[STDOUT_FILENO] && fs::exists(folder / "stdout"))
        giveUp("a case with a closed stdout has no stdout file");
    return result;
}

// Reports from the child to the runner, before it becomes the program.
void reportFromChild(int pipe, const std::string& message)
{
    [[maybe_unused]] ssize_t ignored = write(pipe, message.data(), message.size());
    _exit(127);
}

// In the child: stage the case's environment, then become the program.
[[noreturn]] void startProgram(const Case& testCase, const fs::path& work, const std::vector<std::string>& command,
                               int outPipe, int errPipe, int reportPipe)
{
    if (!testCase.closed[STDIN_FILENO])
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(outPipe, STDOUT_FILENO);
    dup2(errPipe, STDERR_FILENO);
    // Closed last, so that nothing the child opens here takes their place:
    // the program's own first opens do.
    for (int stream = 0; stream < 3; ++stream)
        if (testCase.closed[stream])
            close(stream);
    // A process group of its own, so that whatever it leaves running can
    // be ended with it.
    setpgid(0, 0);
    (void)signal(SIGINT, SIG_DFL);
    (void)signal(SIGPIPE, SIG_DFL);
    const bool root = geteuid() == 0;

    if (testCase.readOnlyFolder) {
        if (!root)
            reportFromChild(reportPipe, "skip: a read-only mount needs root");
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(work.c_str(), work.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, work.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            reportFromChild(reportPipe, std::string("skip: cannot mount the folder read-only: ") + strerror(errno));
    }
    if (chdir(work.c_str()) != 0)
        reportFromChild(reportPipe, std::string("error: chdir: ") + strerror(errno));
    if (testCase.asNobody && root) {
        if (setgroups(0, nullptr) != 0 || setgid(nobodyId) != 0 || setuid(nobodyId) != 0)
            reportFromChild(reportPipe, std::string("skip: cannot become nobody: ") + strerror(errno));
    }
    if (testCase.openFileLimit) {
        // A sanitizer's leak check opens files of its own at exit, which the
        // lowered limit would turn into a failure of the program.
        const char* sanitizerOptions = getenv("ASAN_OPTIONS");
        const std::string withoutLeakCheck =
            (sanitizerOptions != nullptr ? std::string(sanitizerOptions) + ":" : std::string()) + "detect_leaks=0";
        setenv("ASAN_OPTIONS", withoutLeakCheck.c_str(), 1);
        const rlimit limit{*testCase.openFileLimit, *testCase.openFileLimit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            reportFromChild(reportPipe, std::string("error: setrlimit: ") + strerror(errno));
    }
    if (testCase.fileSizeLimit) {
        const rlimit limit{*testCase.fileSizeLimit, *testCase.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            reportFromChild(reportPipe, std::string("error: setrlimit: ") + strerror(errno));
    }
    // Nothing of the runner's may count against the program's open files.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);

    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    reportFromChild(reportPipe, std::string("error: cannot start ") + command[0] + ": " + strerror(errno));
    _exit(127);
}

void drain(int from, std::string& into, bool& open)
{
    char chunk[4096];
    const ssize_t got = read(from, chunk, sizeof chunk);
    if (got > 0)
        into.append(chunk, static_cast<std::size_t>(got));
    else if (got == 0 || errno != EINTR)
        open = false;
}

Outcome run(const Case& testCase, const fs::path& work, const std::vector<std::string>& command)
{
    int out[2];
    int err[2];
    int report[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0)
        giveUp("pipe failed");
    // A broken stream's reader is gone before the program starts; a closed
    // stream has none at all.
    const bool outRead = !testCase.brokenStdout && !testCase.closed[STDOUT_FILENO];
    const bool errRead = !testCase.brokenStderr && !testCase.closed[STDERR_FILENO];
    if (!outRead)
        close(out[0]);
    if (!errRead)
        close(err[0]);
    const pid_t child = fork();
    if (child < 0)
        giveUp("fork failed");
    if (child == 0)
        startProgram(testCase, work, command, out[1], err[1], report[1]);
    setpgid(child, child); // as the child does, whichever comes first
    close(out[1]);
    close(err[1]);
    close(report[1]);

    Outcome outcome;
    std::string staging;
    bool outOpen = outRead;
    bool errOpen = errRead;
    bool reportOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(runTimeoutSeconds);
    while (outOpen || errOpen || reportOpen) {
        pollfd waiting[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                             {errOpen ? err[0] : -1, POLLIN, 0},
                             {reportOpen ? report[0] : -1, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || stopSignal != 0) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
            giveUp(stopSignal != 0 ? "stopped by signal " + std::to_string(stopSignal)
                                   : "the program ran longer than " + std::to_string(runTimeoutSeconds) + " seconds");
        }
        if (poll(waiting, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            giveUp("poll failed");
        if (waiting[0].revents != 0)
            drain(out[0], outcome.out, outOpen);
        if (waiting[1].revents != 0)
            drain(err[0], outcome.err, errOpen);
        if (waiting[2].revents != 0)
            drain(report[0], staging, reportOpen);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    kill(-child, SIGKILL); // what the program left running would hold the mount
    if (staging.rfind("skip: ", 0) == 0)
        skip(staging.substr(6));
    if (!staging.empty())
        giveUp(staging);
    if (WIFSIGNALED(status))
        giveUp("the program was killed by signal " + std::to_string(WTERMSIG(status)) + "; stderr: " + outcome.err);
    outcome.status = WEXITSTATUS(status);
    return outcome;
}

std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    if (fs::is_directory(folder))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

// Compares the work folder after the run with what the case expects.
bool checkFolder(const Case& testCase, const fs::path& caseFolder, const fs::path& work, std::ostream& report)
{
    bool good = true;
    const fs::path given = caseFolder / "given";
    const fs::path result = caseFolder / "result";
    const std::set<std::string> givenNames = filesIn(given);
    const std::set<std::string> resultNames = filesIn(result);
    std::set<std::string> staged(testCase.folders.begin(), testCase.folders.end());
    for (const auto& [name, target] : testCase.links)
        staged.insert(name);

    for (const std::string& name : filesIn(work)) {
        const fs::path path = work / name;
        if (staged.count(name) != 0 && resultNames.count(name) == 0) {
            const bool stillThere = testCase.links.count(name) != 0 ? fs::is_symlink(fs::symlink_status(path))
                                                                    : fs::is_directory(fs::symlink_status(path));
            if (!stillThere) {
                report << name << ": the staged " << (testCase.links.count(name) ? "link" : "folder")
                       << " was replaced\n";
                good = false;
            }
            continue;
        }
        fs::path expected;
        if (resultNames.count(name) != 0)
            expected = result / name;
        else if (givenNames.count(name) != 0)
            expected = given / name;
        else {
            report << name << ": a file appeared that should not exist, holding " << visible(readBytes(path)) << '\n';
            good = false;
            continue;
        }
        const std::string want = readBytes(expected);
        const std::string have = readBytes(path);
        if (want != have) {
            report << name << (resultNames.count(name) ? ": expected " : ": should be unchanged, ") << visible(want)
                   << "\n"
                   << std::string(name.size(), ' ') << "  but holds " << visible(have) << '\n';
            good = false;
        }
    }
    for (const std::string& name : resultNames) {
        if (!fs::exists(fs::symlink_status(work / name))) {
            report << name << ": expected " << visible(readBytes(result / name)) << " but the file is missing\n";
            good = false;
        }
    }
    return good;
}

// Why a case cannot be staged when the program runs through a launcher
// (Wine), or nothing if it can.
std::string reasonItCannotRunLaunched(const Case& testCase)
{
    if (!testCase.notLaunchedBecause.empty())
        return testCase.notLaunchedBecause;
    if (testCase.asNobody)
        return "Wine runs as the user who owns its prefix, and this case needs another user";
    if (testCase.openFileLimit)
        return "Wine itself needs more open files than this case leaves";
    if (testCase.readOnlyFolder)
        return "Wine reports a read-only mount as access denied, not as a write-protected disk";
    for (const auto& [name, target] : testCase.links)
        if (target != "/dev/full") // a full disk, which Wine passes on as such
            return "the case stages its fault with a symbolic link, which a Windows program does not see as one";
    return {};
}

struct Options {
    bool noRootCases = false;
    std::vector<std::string> launcher;
    fs::path faultyFs;
    bool variedReads = false;
    fs::path program;
    fs::path caseFolder;
};

Options readOptions(int argc, char** argv)
{
    Options options;
    int next = 1;
    for (; next < argc && std::string(argv[next]).rfind("--", 0) == 0; ++next) {
        const std::string option = argv[next];
        if (option == "--varied-reads")
            options.variedReads = true;
        else if (option == "--no-root-cases")
            options.noRootCases = true;
        else if (option == "--launcher" && next + 1 < argc)
            options.launcher.emplace_back(argv[++next]);
        else if (option == "--fuse" && next + 1 < argc)
            options.faultyFs = fs::absolute(argv[++next]);
        else
            giveUp("unknown option " + option);
    }
    if (argc - next != 2)
        giveUp("usage: case_runner [--no-root-cases] [--launcher COMMAND]... [--fuse FAULTY-FS] [--varied-reads] "
               "PROGRAM CASE-FOLDER");
    options.program = fs::absolute(argv[next]);
    options.caseFolder = fs::absolute(argv[next + 1]);
    return options;
}

// The read sizes' seed: the case's name as program/case, hashed (FNV-1a),
// so that each case gets its own sizes and the same ones on every run.
std::uint32_t seedOf(const fs::path& caseFolder)
{
    const std::string name = caseFolder.parent_path().filename().string() + "/" + caseFolder.filename().string();
    std::uint32_t hash = 2166136261U;
    for (const unsigned char byte : name)
        hash = (hash ^ byte) * 16777619U;
    return hash;
}

bool fuseAvailable()
{
    return access("/dev/fuse", F_OK) == 0 &&
           (geteuid() == 0 || access("/usr/bin/fusermount3", X_OK) == 0 || access("/bin/fusermount3", X_OK) == 0);
}

// Why this run cannot stage the case, or nothing if it can.
std::string reasonToSkip(const Options& options, const Case& testCase)
{
    if ((testCase.needsRoot || testCase.readOnlyFolder) && options.noRootCases)
        return "the case needs root, and the cases that do were left out (--no-root-cases)";
    if (testCase.needsRoot && geteuid() != 0)
        return "the case needs root";
    // A coverage build writes its profile when the program ends: without a
    // free file then, it fails, and as another user it cannot reach the
    // build tree.
    if (getenv("LLVM_PROFILE_FILE") != nullptr && (testCase.openFileLimit || testCase.fileSizeLimit))
        return "a coverage build needs a free file at exit, which this case takes away";
    if (!testCase.faults.empty()) {
        if (options.faultyFs.empty())
            return "the case needs the misbehaving file system, which this build left out (no libfuse3)";
        if (!fuseAvailable())
            return "this machine has no FUSE (/dev/fuse and fusermount3), which the test file system needs";
    }
    if (!options.launcher.empty())
        return reasonItCannotRunLaunched(testCase);
    return {};
}

// Makes the scratch folder with the work folder as the case gives it, and
// tells the program to run there.
fs::path stageWork(const Options& options, const Case& testCase)
{
    std::string scratchName = (fs::temp_directory_path() / "case.XXXXXX").string();
    if (mkdtemp(scratchName.data()) == nullptr)
        giveUp("mkdtemp failed");
    leftovers.scratch = scratchName;
    const fs::path& scratch = leftovers.scratch;
    const fs::path work = scratch / "work";
    fs::create_directory(work);
    if (fs::is_directory(options.caseFolder / "given"))
        fs::copy(options.caseFolder / "given", work, fs::copy_options::recursive);
    for (const std::string& folder : testCase.folders)
        fs::create_directory(work / folder);
    for (const auto& [name, target] : testCase.links)
        fs::create_symlink(target, work / name);
    for (const std::string& name : testCase.readOnlyFiles)
        fs::permissions(work / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const auto& [name, mode] : testCase.modes)
        fs::permissions(work / name, mode);
    if (!testCase.asNobody)
        return options.program;

    // The unprivileged user must reach the program and the work folder,
    // wherever the build tree lies.
    fs::create_directory(scratch / "bin");
    fs::path toRun = scratch / "bin" / options.program.filename();
    fs::copy_file(options.program, toRun);
    fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(scratch / "bin", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(work, fs::perms::all);
    if (getenv("LLVM_PROFILE_FILE") != nullptr) {
        fs::create_directory(scratch / "profiles");
        fs::permissions(scratch / "profiles", fs::perms::all);
        setenv("LLVM_PROFILE_FILE", (scratch / "profiles" / "%p.profraw").c_str(), 1);
    }
    return toRun;
}

// On the test file system the program works in the mount, which shows the
// work folder; the folder itself is checked once it is unmounted.
fs::path mountFaults(const Options& options, const Case& testCase)
{
    if (testCase.faults.empty())
        return leftovers.scratch / "work";
    std::vector<std::string> arguments;
    for (const fault_words::Fault& fault : testCase.faults)
        arguments.push_back(fault_words::argumentOf(fault));
    fs::path mountPoint = leftovers.scratch / "mount";
    leftovers.mount.emplace(options.faultyFs, leftovers.scratch / "work", mountPoint, arguments,
                            (leftovers.scratch / "faulty_fs.log").string());
    if (!leftovers.mount->mounted()) {
        const fs::path log = leftovers.scratch / "faulty_fs.log";
        if (leftovers.mount->unreachable())
            skip("this user cannot reach FUSE on this machine: " + readBytes(log));
        giveUp("cannot mount the test file system: " + readBytes(log));
    }
    return mountPoint;
}

// Compares what the program did with what the case expects, telling every
// difference to `report`.
bool judge(const Options& options, const Case& testCase, const Outcome& outcome, std::ostream& report)
{
    bool good = true;
    if (outcome.status != testCase.status) {
        report << "exit status: expected " << testCase.status << " but got " << outcome.status << '\n';
        good = false;
    }
    const std::string wantOut = readBytes(options.caseFolder / "stdout");
    if (outcome.out != wantOut) {
        report << "stdout: expected " << visible(wantOut) << "\n        but got  " << visible(outcome.out) << '\n';
        good = false;
    }
    if (testCase.stderrPrefix ? outcome.err.rfind(*testCase.stderrPrefix, 0) != 0 : !outcome.err.empty()) {
        report << "stderr: expected "
               << (testCase.stderrPrefix ? "to begin with " + visible(*testCase.stderrPrefix) : std::string("nothing"))
               << "\n        but got  " << visible(outcome.err) << '\n';
        good = false;
    }
    return checkFolder(testCase, options.caseFolder, leftovers.scratch / "work", report) && good;
}

// A coverage build's profiles of a program run as another user, moved to
// where the build's own go.
void keepProfiles(const Case& testCase, const char* profileFile)
{
    if (profileFile == nullptr || !testCase.asNobody)
        return;
    for (const fs::directory_entry& profile : fs::directory_iterator(leftovers.scratch / "profiles"))
        fs::copy_file(profile.path(), fs::path(profileFile).parent_path() / profile.path().filename());
}

void noteStopSignal(int number) { stopSignal = number; }

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = noteStopSignal; // no SA_RESTART: the wait wakes up
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

// How often a case is run when Wine itself fails to run the program, and
// how long the runs after the first wait (a server that was shutting down
// is gone by then, and the next run's client starts one).
constexpr int wineRuns = 3;
constexpr auto wineRetryPause = std::chrono::seconds(1);

struct Verdict {
    bool good = false;
    std::string differences;
    std::string wineFailure; // Wine's own lines, where Wine failed to run it
};

// Stages the case afresh, runs the program and judges what it did.
Verdict runOnce(const Options& options, const Case& testCase)
{
    const fs::path toRun = stageWork(options, testCase);
    const fs::path runFolder = mountFaults(options, testCase);
    std::vector<std::string> command = options.launcher;
    command.push_back(toRun.string());
    const Outcome outcome = run(testCase, runFolder, command);
    leftovers.mount.reset();
    Verdict verdict;
    std::ostringstream differences;
    verdict.good = judge(options, testCase, outcome, differences);
    verdict.differences = differences.str();
    // Only a run that failed is Wine's failure: a program whose case
    // passes ran whatever Wine said besides.
    if (!verdict.good && !options.launcher.empty())
        verdict.wineFailure = wine_failures::wineFailureIn(outcome.err, !outcome.out.empty());
    return verdict;
}

} // namespace

int main(int argc, char** argv)
{
    const char* const profileVariable = getenv("LLVM_PROFILE_FILE");
    const std::string profileFile = profileVariable != nullptr ? profileVariable : "";
    catchStopSignals();
    const Options options = readOptions(argc, argv);
    Case testCase = readCase(options.caseFolder);
    if (options.variedReads)
        testCase.faults.push_back({fault_words::Kind::VariedReads, {}, 0, 0, seedOf(options.caseFolder)});
    if (const std::string reason = reasonToSkip(options, testCase); !reason.empty())
        skip(reason);

    // A run that Wine failed is made again in a fresh folder; a failure of
    // the program itself never is.
    for (int runs = 1;; ++runs) {
        const Verdict verdict = runOnce(options, testCase);
        if (verdict.wineFailure.empty()) {
            std::cout << verdict.differences;
            keepProfiles(testCase, profileFile.empty() ? nullptr : profileFile.c_str());
            leave(verdict.good ? passed : failed);
        }
        if (runs == wineRuns)
            giveUp("Wine failed to run the program, " + std::to_string(wineRuns) +
                   " times (not a failure of the program); the last time it said:\n" +
                   verdict.wineFailure.substr(0, verdict.wineFailure.size() - 1));
        std::cout << "case_runner: Wine failed to run the program, which runs once more; it said:\n"
                  << verdict.wineFailure;
        cleanUp();
        std::this_thread::sleep_for(wineRetryPause);
    }
}
