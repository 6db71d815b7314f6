// Runs one whole-program case: a program started with no arguments in a
// fresh folder that holds the case's files, then compared byte for byte.
//
//   case_runner [--launcher COMMAND]... [--fuse FAULTY-FS] [--fault FAULT]...
//               PROGRAM CASE-FOLDER
//
// --fault adds a fault of faulty_fs's own form (such as short-reads) to
// every case, so that a suite can run whole on the misbehaving file system.
//
// A case folder holds:
//   case.txt  one directive a line ("#" starts a comment):
//               status N               the exit status expected (required)
//               stderr TEXT            standard error must begin with TEXT;
//                                      without it, it must be empty
//               mkdir NAME             a folder NAME in the work folder
//               symlink NAME TARGET    a symbolic link NAME to TARGET
//               readonly NAME          the given file NAME made read-only
//               user nobody            run as an unprivileged user (needs root)
//               nofile N               open-file limit N for the program
//               readonly-folder        the work folder mounted read-only in a
//                                      private mount namespace (needs root)
//               fsize N                file-size limit of N bytes
//               launched skip REASON   skipped when run through a launcher
//               broken stdout|stderr   that stream a pipe whose reader is gone
//               fault KIND ARGS...     the work folder seen through the
//                                      misbehaving file system (needs root and
//                                      --fuse): "fault read NAME OFFSET ERR",
//                                      "fault write NAME ERR", "fault space
//                                      NAME BYTES", "fault close NAME ERR",
//                                      "fault short-reads" (see faulty_fs.cpp)
//   given/    files placed in the work folder before the run (may be absent)
//   result/   files expected in the work folder after the run; a given file
//             that is not here must be unchanged, and no other file may appear
//   stdout    the exact standard output (absent: nothing)
//
// Exit status: 0 pass, 1 fail, 77 skipped (a directive this run cannot stage).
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
#include <vector>

#include "faulty_mount.h"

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
    bool asNobody = false;
    std::optional<rlim_t> openFileLimit;
    bool readOnlyFolder = false;
    std::optional<rlim_t> fileSizeLimit;
    bool brokenStdout = false;
    bool brokenStderr = false;
    std::vector<std::string> faults; // in faulty_fs's form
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

[[noreturn]] void giveUp(const std::string& why)
{
    std::cerr << "case_runner: " << why << '\n';
    std::exit(failed);
}

// A fault directive's words in faulty_fs's form: "read NAME OFFSET ERR"
// becomes "read-fault=NAME:OFFSET:ERR".
std::string faultOf(std::istringstream& words, const std::string& line)
{
    std::string kind;
    words >> kind;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;)
        arguments.push_back(word);
    const struct {
        const char* kind;
        std::size_t arguments;
        const char* form;
    } kinds[] = {{"read", 3, "read-fault"},
                 {"write", 2, "write-fault"},
                 {"space", 2, "space"},
                 {"close", 2, "close-fault"},
                 {"short-reads", 0, "short-reads"}};
    for (const auto& known : kinds) {
        if (kind != known.kind)
            continue;
        if (arguments.size() != known.arguments)
            break;
        std::string fault = known.form;
        for (std::size_t i = 0; i < arguments.size(); ++i)
            fault += (i == 0 ? "=" : ":") + arguments[i];
        return fault;
    }
    giveUp("unknown fault: " + line);
}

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
        std::string directive;
        words >> directive;
        if (directive == "status") {
            words >> result.status;
        } else if (directive == "stderr") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            result.stderrPrefix = rest;
        } else if (directive == "mkdir") {
            std::string name;
            words >> name;
            result.folders.push_back(name);
        } else if (directive == "symlink") {
            std::string name;
            std::string target;
            words >> name >> target;
            result.links[name] = target;
        } else if (directive == "readonly") {
            std::string name;
            words >> name;
            result.readOnlyFiles.push_back(name);
        } else if (directive == "user") {
            std::string who;
            words >> who;
            if (who != "nobody")
                giveUp("only 'user nobody' is known: " + line);
            result.asNobody = true;
        } else if (directive == "nofile") {
            rlim_t limit = 0;
            words >> limit;
            result.openFileLimit = limit;
        } else if (directive == "readonly-folder") {
            result.readOnlyFolder = true;
        } else if (directive == "fsize") {
            rlim_t limit = 0;
            words >> limit;
            result.fileSizeLimit = limit;
        } else if (directive == "broken") {
            std::string stream;
            words >> stream;
            if (stream != "stdout" && stream != "stderr")
                giveUp("only stdout or stderr can be broken: " + line);
            (stream == "stdout" ? result.brokenStdout : result.brokenStderr) = true;
        } else if (directive == "fault") {
            result.faults.push_back(faultOf(words, line));
        } else if (directive == "launched") {
            std::string skip;
            words >> skip;
            if (skip != "skip")
                giveUp("only 'launched skip REASON' is known: " + line);
            std::getline(words >> std::ws, result.notLaunchedBecause);
        } else {
            giveUp("unknown directive: " + line);
        }
    }
    if (result.status < 0)
        giveUp("case.txt gives no status");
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
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(outPipe, STDOUT_FILENO);
    dup2(errPipe, STDERR_FILENO);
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
    // A broken stream's reader is gone before the program starts.
    if (testCase.brokenStdout)
        close(out[0]);
    if (testCase.brokenStderr)
        close(err[0]);
    const pid_t child = fork();
    if (child < 0)
        giveUp("fork failed");
    if (child == 0)
        startProgram(testCase, work, command, out[1], err[1], report[1]);
    close(out[1]);
    close(err[1]);
    close(report[1]);

    Outcome outcome;
    std::string staging;
    bool outOpen = !testCase.brokenStdout;
    bool errOpen = !testCase.brokenStderr;
    bool reportOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(runTimeoutSeconds);
    while (outOpen || errOpen || reportOpen) {
        pollfd waiting[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                             {errOpen ? err[0] : -1, POLLIN, 0},
                             {reportOpen ? report[0] : -1, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            giveUp("the program ran longer than " + std::to_string(runTimeoutSeconds) + " seconds");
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
    if (staging.rfind("skip: ", 0) == 0) {
        std::cout << "SKIPPED: " << staging.substr(6) << '\n';
        std::exit(skipped);
    }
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
bool checkFolder(const Case& testCase, const fs::path& caseFolder, const fs::path& work)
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
                std::cout << name << ": the staged " << (testCase.links.count(name) ? "link" : "folder")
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
            std::cout << name << ": a file appeared that should not exist, holding " << visible(readBytes(path))
                      << '\n';
            good = false;
            continue;
        }
        const std::string want = readBytes(expected);
        const std::string have = readBytes(path);
        if (want != have) {
            std::cout << name << (resultNames.count(name) ? ": expected " : ": should be unchanged, ") << visible(want)
                      << "\n"
                      << std::string(name.size(), ' ') << "  but holds " << visible(have) << '\n';
            good = false;
        }
    }
    for (const std::string& name : resultNames) {
        if (!fs::exists(fs::symlink_status(work / name))) {
            std::cout << name << ": expected " << visible(readBytes(result / name)) << " but the file is missing\n";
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> launcher;
    fs::path faultyFs;
    std::vector<std::string> faultsForAll;
    int next = 1;
    for (; next + 1 < argc && std::string(argv[next]).rfind("--", 0) == 0; next += 2) {
        const std::string option = argv[next];
        if (option == "--launcher")
            launcher.emplace_back(argv[next + 1]);
        else if (option == "--fuse")
            faultyFs = fs::absolute(argv[next + 1]);
        else if (option == "--fault")
            faultsForAll.emplace_back(argv[next + 1]);
        else
            giveUp("unknown option " + option);
    }
    if (argc - next != 2)
        giveUp("usage: case_runner [--launcher COMMAND]... [--fuse FAULTY-FS] [--fault FAULT]... PROGRAM CASE-FOLDER");
    const fs::path program = fs::absolute(argv[next]);
    const fs::path caseFolder = fs::absolute(argv[next + 1]);
    Case testCase = readCase(caseFolder);
    testCase.faults.insert(testCase.faults.end(), faultsForAll.begin(), faultsForAll.end());
    // A coverage build writes its profile when the program ends: without a
    // free file then, it fails, and as another user it cannot reach the
    // build tree.
    const char* profileFile = getenv("LLVM_PROFILE_FILE");
    if (profileFile != nullptr && (testCase.openFileLimit || testCase.fileSizeLimit)) {
        std::cout << "SKIPPED: a coverage build needs a free file at exit, which this case takes away\n";
        return skipped;
    }
    if (!testCase.faults.empty()) {
        if (faultyFs.empty())
            giveUp("the case needs the test file system: give --fuse");
        if (geteuid() != 0) {
            std::cout << "SKIPPED: the test file system is mounted as root\n";
            return skipped;
        }
    }
    if (const std::string reason = reasonItCannotRunLaunched(testCase); !launcher.empty() && !reason.empty()) {
        std::cout << "SKIPPED: " << reason << '\n';
        return skipped;
    }

    std::string scratchName = (fs::temp_directory_path() / "case.XXXXXX").string();
    if (mkdtemp(scratchName.data()) == nullptr)
        giveUp("mkdtemp failed");
    const fs::path scratch = scratchName;
    const fs::path work = scratch / "work";
    fs::create_directory(work);
    if (fs::is_directory(caseFolder / "given"))
        fs::copy(caseFolder / "given", work, fs::copy_options::recursive);
    for (const std::string& folder : testCase.folders)
        fs::create_directory(work / folder);
    for (const auto& [name, target] : testCase.links)
        fs::create_symlink(target, work / name);
    for (const std::string& name : testCase.readOnlyFiles)
        fs::permissions(work / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    fs::path toRun = program;
    if (testCase.asNobody) {
        // The unprivileged user must reach the program and the work folder,
        // wherever the build tree lies.
        fs::create_directory(scratch / "bin");
        toRun = scratch / "bin" / program.filename();
        fs::copy_file(program, toRun);
        fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(scratch / "bin", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(work, fs::perms::all);
        if (profileFile != nullptr) {
            fs::create_directory(scratch / "profiles");
            fs::permissions(scratch / "profiles", fs::perms::all);
            setenv("LLVM_PROFILE_FILE", (scratch / "profiles" / "%p.profraw").c_str(), 1);
        }
    }

    // On the test file system the program works in the mount, which shows
    // the work folder; the folder itself is checked once it is unmounted.
    std::optional<testing_support::FaultyMount> faultyMount;
    fs::path runFolder = work;
    if (!testCase.faults.empty()) {
        runFolder = scratch / "mount";
        faultyMount.emplace(faultyFs, work, runFolder, testCase.faults, (scratch / "faulty_fs.log").string());
        if (!faultyMount->mounted()) {
            const std::string why = faultyMount->error();
            faultyMount.reset();
            giveUp("cannot mount the test file system: " + why);
        }
    }
    std::vector<std::string> command = launcher;
    command.push_back(toRun.string());
    const Outcome outcome = run(testCase, runFolder, command);
    if (faultyMount)
        faultyMount->unmount();

    bool good = true;
    if (outcome.status != testCase.status) {
        std::cout << "exit status: expected " << testCase.status << " but got " << outcome.status << '\n';
        good = false;
    }
    const std::string wantOut = readBytes(caseFolder / "stdout");
    if (outcome.out != wantOut) {
        std::cout << "stdout: expected " << visible(wantOut) << "\n        but got  " << visible(outcome.out) << '\n';
        good = false;
    }
    if (testCase.stderrPrefix ? outcome.err.rfind(*testCase.stderrPrefix, 0) != 0 : !outcome.err.empty()) {
        std::cout << "stderr: expected "
                  << (testCase.stderrPrefix ? "to begin with " + visible(*testCase.stderrPrefix)
                                            : std::string("nothing"))
                  << "\n        but got  " << visible(outcome.err) << '\n';
        good = false;
    }
    good = checkFolder(testCase, caseFolder, work) && good;

    if (profileFile != nullptr && testCase.asNobody)
        for (const fs::directory_entry& profile : fs::directory_iterator(scratch / "profiles"))
            fs::copy_file(profile.path(), fs::path(profileFile).parent_path() / profile.path().filename());
    fs::permissions(work, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return good ? passed : failed;
}
