// The raw host calls on a POSIX system: one system call each.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host_calls.h"

namespace platform {

namespace {

// The permissions a new file asks for; the system takes the process's umask away from them, so
// that with umask 022 the file gets 0644.
constexpr mode_t ordinaryFile = 0666;
constexpr mode_t anyWritePermission = S_IWUSR | S_IWGRP | S_IWOTH;

// open(2)'s flags for each OpenMode, in its order.
constexpr int ownFile = O_CLOEXEC | O_NOCTTY;
// openFile takes the entry at the mode's own number, so a mode added or moved in OpenMode must be
// added or moved here too. O_CLOEXEC is what closes a file at the start of another program, and
// the last two entries leave it out to stay open.
constexpr int openFlags[] = {
    O_RDONLY | ownFile,                     // Read
    O_WRONLY | ownFile,                     // Write
    O_WRONLY | O_CREAT | O_EXCL | ownFile,  // CreateNew
    O_WRONLY | O_CREAT | O_TRUNC | ownFile, // CreateOrTruncate
    O_RDONLY,                               // ReadAsStandardStream
    O_WRONLY,                               // WriteAsStandardStream
};

int descriptorOf(Handle handle) { return static_cast<int>(handle); }

ErrorCode openFile(const char* name, OpenMode mode, Handle& handle)
{
    const int descriptor = ::open(name, openFlags[static_cast<int>(mode)], ordinaryFile);
    if (descriptor < 0)
        return errno;
    // Set only on success: a refused open leaves the caller's handle as it was.
    handle = descriptor;
    return 0;
}

// The leading :: reaches the system's close; without it the name would find this wrapper, which
// would call itself without end.
ErrorCode close(Handle handle) { return ::close(descriptorOf(handle)) == 0 ? 0 : errno; }

ErrorCode read(Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    const ssize_t count = ::read(descriptorOf(handle), into, static_cast<std::size_t>(size));
    // A failure gives got 0 as well, so only got 0 together with code 0 means the end of the file.
    // The count fits, being at most size, which must not be negative: the cast above would make it
    // huge.
    got = count < 0 ? 0 : static_cast<std::int32_t>(count);
    return count < 0 ? errno : 0;
}

ErrorCode readAt(Handle handle, std::uint64_t offset, std::uint8_t* into, std::int32_t size, std::int32_t& got)
{
    // An offset at or past the end of a regular file gives got 0 and code 0; a pipe, which has no
    // positions, is refused.
    const ssize_t count =
        ::pread(descriptorOf(handle), into, static_cast<std::size_t>(size), static_cast<off_t>(offset));
    got = count < 0 ? 0 : static_cast<std::int32_t>(count);
    return count < 0 ? errno : 0;
}

ErrorCode write(Handle handle, const std::uint8_t* from, std::int32_t size, std::int32_t& put)
{
    // A short write is a success here: of 4096 bytes asked, 1000 may be taken, with put 1000 and
    // code 0, and the caller has to offer the other 3096 again.
    const ssize_t count = ::write(descriptorOf(handle), from, static_cast<std::size_t>(size));
    put = count < 0 ? 0 : static_cast<std::int32_t>(count);
    return count < 0 ? errno : 0;
}

ErrorCode seekToStart(Handle handle) { return lseek(descriptorOf(handle), 0, SEEK_SET) == 0 ? 0 : errno; }

// The position stays where it was: after 500 bytes written, a cut alone would let the next write
// begin at byte 500, behind a gap of zeros. seekToStart brings it back.
ErrorCode truncate(Handle handle) { return ftruncate(descriptorOf(handle), 0) == 0 ? 0 : errno; }

// Both status calls come through here, so size is filled for a name too; the Windows side leaves
// it 0 there, and shared code cannot count on it.
FileStatus statusFrom(const struct stat& status)
{
    FileStatus told;
    told.kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                : S_ISDIR(status.st_mode) ? FileKind::Folder
                                          : FileKind::Other;
    told.readOnly = (status.st_mode & anyWritePermission) == 0;
    told.size = static_cast<std::uint64_t>(status.st_size);
    return told;
}

ErrorCode statusOf(Handle handle, FileStatus& status)
{
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat told {};
    if (fstat(descriptorOf(handle), &told) != 0)
        return errno;
    status = statusFrom(told);
    return 0;
}

ErrorCode statusOfName(const char* name, FileStatus& status)
{
    struct stat told {};
    if (stat(name, &told) != 0)
        return errno;
    status = statusFrom(told);
    return 0;
}

ErrorCode openFolder(const char* name, FolderHandle& folder)
{
    DIR* const entries = opendir(name);
    if (entries == nullptr)
        return errno;
    folder = entries;
    return 0;
}

// readdir(3) tells its end from its failure only by errno.
ErrorCode nextEntry(FolderHandle folder, const char*& name)
{
    // readdir leaves errno alone at the end of the folder, so a code left from an earlier call
    // would make that end look like a failure.
    errno = 0;
    const dirent* const entry = readdir(static_cast<DIR*>(folder));
    name = entry == nullptr ? nullptr : entry->d_name;
    return entry == nullptr ? errno : 0;
}

void closeFolder(FolderHandle folder) { (void)closedir(static_cast<DIR*>(folder)); }

Handle standardHandle(StandardStream stream)
{
    return stream == StandardStream::Input    ? STDIN_FILENO
           : stream == StandardStream::Output ? STDOUT_FILENO
                                              : STDERR_FILENO;
}

void* mapRoom(std::size_t bytes)
{
    // mmap reports refusal as MAP_FAILED, which is not a null pointer, hence the translation
    // below. Zero bytes are refused too.
    void* const room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return room == MAP_FAILED ? nullptr : room;
}

void unmapRoom(void* room, std::size_t bytes) { (void)munmap(room, bytes); }

// Only advice: without it the room works the same, in ordinary pages.
#if defined(MADV_HUGEPAGE)
void adviseLargePages(void* room, std::size_t bytes) { (void)madvise(room, bytes, MADV_HUGEPAGE); }
#else
void adviseLargePages(void*, std::size_t) {}
#endif

void* takeHeapRoom(std::size_t bytes) { return std::calloc(bytes, 1); }

void giveBackHeapRoom(void* room) { std::free(room); }

ErrorCode fillWithEntropy(void* into, std::size_t bytes)
{
    const ssize_t got = getrandom(into, bytes, 0);
    if (got < 0)
        return errno;
    // Fewer bytes than asked count as a refusal, and since the system sets no errno for that,
    // EAGAIN stands in.
    return static_cast<std::size_t>(got) == bytes ? 0 : EAGAIN;
}

void* runThread(void* start) noexcept
{
    const ThreadStart& begun = *static_cast<ThreadStart*>(start);
    begun.run(begun.context);
    return nullptr;
}

#if defined(M_ARENA_MAX)
void shareOneHeapArena()
{
    // A static is initialised once, even when several threads arrive together, so the limit is set
    // at the first startThread and before its thread can ask for an arena.
    static const bool shared = mallopt(M_ARENA_MAX, 1) != 0;
    (void)shared;
}
#else
void shareOneHeapArena() {}
#endif

ErrorCode startThread(ThreadStart& start, ThreadHandle& thread)
{
    shareOneHeapArena();
    pthread_attr_t attributes;
    // The pthread calls return their error code and do not report it in errno.
    const int unready = pthread_attr_init(&attributes);
    if (unready != 0)
        return unready;
    // A size below the system's minimum would be refused and, with the result ignored, leave the
    // large default; raising it to the minimum keeps the stack small.
    if (start.stackBytes != 0)
        (void)pthread_attr_setstacksize(&attributes, std::max<std::size_t>(start.stackBytes, PTHREAD_STACK_MIN));
    pthread_t started{};
    const int refusal = pthread_create(&started, &attributes, runThread, &start);
    // Released before the refusal is looked at, so that both ways out give the attributes back.
    pthread_attr_destroy(&attributes);
    if (refusal != 0)
        return refusal;
    thread = static_cast<ThreadHandle>(started);
    return 0;
}

// Each started thread is to be joined once: after that its handle names nothing.
void joinThread(ThreadHandle thread) { (void)pthread_join(static_cast<pthread_t>(thread), nullptr); }

void yieldProcessor() { (void)sched_yield(); }

unsigned processorsInAffinity()
{
    // The set has a fixed size; where the kernel's own mask is larger the call is refused, and the
    // answer is 0.
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 0;
}

const char* describe(ErrorCode code) { return std::strerror(code); }

// Unlike _exit, this runs the atexit handlers and static destructors and flushes the C streams
// first.
void exitProcess(int status) { std::exit(status); }

void keepFailuresAsErrors()
{
    (void)signal(SIGPIPE, SIG_IGN);
    (void)signal(SIGXFSZ, SIG_IGN);
}

// A signal can arrive in the middle of any call, even one holding the heap's lock, so the handler
// may use only async-signal-safe calls: _exit is one, std::exit is not.
void exitOnInterrupt(int) { _exit(255); }

void endOnInterrupt()
{
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
        return; // started with the interrupt ignored, as a background job is: keep it so
    struct sigaction ending {};
    ending.sa_handler = exitOnInterrupt;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGINT, &ending, nullptr);
}

} // namespace

// An entry left out here would compile and be a null pointer, so a new member of Calls needs its
// line in this table and in the Windows one. The table is not const, which lets a test replace
// entries.
Calls calls = {
    .openFile = openFile,
    .close = close,
    .read = read,
    .readAt = readAt,
    .write = write,
    .seekToStart = seekToStart,
    .truncate = truncate,
    .statusOf = statusOf,
    .statusOfName = statusOfName,
    .openFolder = openFolder,
    .nextEntry = nextEntry,
    .closeFolder = closeFolder,
    .standardHandle = standardHandle,
    .mapRoom = mapRoom,
    .unmapRoom = unmapRoom,
    .adviseLargePages = adviseLargePages,
    .takeHeapRoom = takeHeapRoom,
    .giveBackHeapRoom = giveBackHeapRoom,
    .fillWithEntropy = fillWithEntropy,
    .startThread = startThread,
    .joinThread = joinThread,
    .yieldProcessor = yieldProcessor,
    .processorsInAffinity = processorsInAffinity,
    .describe = describe,
    .exitProcess = exitProcess,
    .keepFailuresAsErrors = keepFailuresAsErrors,
    .endOnInterrupt = endOnInterrupt,
};

// A const at namespace scope is private to its file unless declared extern before; the
// declarations in host_calls.h make these visible to the other files.
const ErrorCode interrupted = EINTR;
const ErrorCode notFound = ENOENT;
const ErrorCode alreadyExists = EEXIST;
const ErrorCode accessDenied = EACCES;
// On Linux a folder opens for reading without complaint, and it is the first read that gives this
// code.
const ErrorCode isAFolder = EISDIR;
const ErrorCode notOpen = EBADF;
const ErrorCode diskFull = ENOSPC;
const bool namesIgnoreLetterCase = false;
const bool standardStreamsAreLowestNumbers = true;
const char* const folderSeparators = "/";
const char* const nullDevice = "/dev/null";
// 1 << 21 is 2097152 bytes, 2 MiB.
const std::size_t largePageBytes = std::size_t{1} << 21;
const char* const messageLineEnd = "\n";
const char* const controlGroupList = "/proc/self/cgroup";
const char* const controlGroupFolder = "/sys/fs/cgroup";

} // namespace platform
