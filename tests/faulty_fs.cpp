// A file system for the tests that misbehaves on purpose: it shows the
// files of a backing folder, and fails or cuts short the calls on them that
// it is told to. Every file is opened for direct I/O, so what a program's
// read or write returns is exactly what this file system answers.
//
//   faulty_fs BACKING MOUNTPOINT [FAULT]...
//
// FAULT is one of
//   varied-reads=SEED           every read delivers a size drawn from a mix
//                               (see readSizeBands), never 0 before the
//                               end; the same SEED gives the same sizes
//   read-fault=NAME:OFFSET:ERR  reading NAME fails with ERR from byte OFFSET
//                               on; a read that begins before it delivers
//                               the bytes before it first
//   write-fault=NAME:ERR        every write to NAME fails with ERR
//   space=NAME:BYTES            NAME takes at most BYTES bytes in all; a
//                               write beyond them takes what fits, and the
//                               next fails with ENOSPC
//   close-fault=NAME:ERR        closing NAME fails with ERR
// ERR is EIO, ENXIO, ENOSPC, EACCES or EROFS. NAME is a file's name in the
// backing folder. The file system runs in the foreground, single-threaded,
// until it is unmounted. Run by root it admits every user (a case run as
// nobody); run by another user it is mounted through fusermount3 for that
// user alone; where that user cannot reach FUSE at all, it ends with
// status 77.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fault_words.h"

namespace {

struct Faults {
    std::optional<std::mt19937> readSizes;
    std::map<std::string, std::pair<off_t, int>> readFaults; // name: from offset, errno
    std::map<std::string, int> writeFaults;
    std::map<std::string, off_t> space;
    std::map<std::string, int> closeFaults;
};

Faults faults;
std::string backing;

// The sizes varied reads are drawn from: tiny reads (twice as often as the
// rest), reads around the widths the programs' fast paths take at once (16,
// 32, 64 and 80 bytes), a few hundred and a few thousand. Drawn one after
// the other, they end reads at every offset of every fast path's window.
const struct {
    std::uint32_t least;
    std::uint32_t most;
} readSizeBands[] = {{1, 7}, {1, 7}, {13, 19}, {29, 35}, {61, 67}, {77, 83}, {200, 700}, {2000, 6000}};

size_t variedReadSize(std::mt19937& random)
{
    const auto& band = readSizeBands[random() % std::size(readSizeBands)];
    return band.least + random() % (band.most - band.least + 1);
}

std::string real(const char* path) { return backing + path; }

// The file's own name, for matching faults: the path without its folders.
std::string nameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

int failed() { return -errno; }

int getattrOp(const char* path, struct stat* status, fuse_file_info*)
{
    return lstat(real(path).c_str(), status) == 0 ? 0 : failed();
}

int readlinkOp(const char* path, char* into, size_t size)
{
    const ssize_t length = readlink(real(path).c_str(), into, size - 1);
    if (length < 0)
        return failed();
    into[length] = '\0';
    return 0;
}

int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* folder = opendir(real(path).c_str());
    if (folder == nullptr)
        return failed();
    while (const dirent* entry = readdir(folder))
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    closedir(folder);
    return 0;
}

int mkdirOp(const char* path, mode_t mode) { return mkdir(real(path).c_str(), mode) == 0 ? 0 : failed(); }
int unlinkOp(const char* path) { return unlink(real(path).c_str()) == 0 ? 0 : failed(); }
int rmdirOp(const char* path) { return rmdir(real(path).c_str()) == 0 ? 0 : failed(); }
int symlinkOp(const char* target, const char* path) { return symlink(target, real(path).c_str()) == 0 ? 0 : failed(); }
int renameOp(const char* from, const char* to, unsigned int)
{
    return rename(real(from).c_str(), real(to).c_str()) == 0 ? 0 : failed();
}
int chmodOp(const char* path, mode_t mode, fuse_file_info*)
{
    return chmod(real(path).c_str(), mode) == 0 ? 0 : failed();
}
int chownOp(const char* path, uid_t owner, gid_t group, fuse_file_info*)
{
    return lchown(real(path).c_str(), owner, group) == 0 ? 0 : failed();
}
int truncateOp(const char* path, off_t size, fuse_file_info* file)
{
    const int result =
        file != nullptr ? ftruncate(static_cast<int>(file->fh), size) : truncate(real(path).c_str(), size);
    return result == 0 ? 0 : failed();
}
int utimensOp(const char* path, const timespec times[2], fuse_file_info*)
{
    return utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : failed();
}

int opened(int descriptor, fuse_file_info* file)
{
    if (descriptor < 0)
        return failed();
    file->fh = static_cast<uint64_t>(descriptor);
    file->direct_io = 1;
    return 0;
}

int openOp(const char* path, fuse_file_info* file) { return opened(open(real(path).c_str(), file->flags), file); }

int createOp(const char* path, mode_t mode, fuse_file_info* file)
{
    return opened(open(real(path).c_str(), file->flags, mode), file);
}

int readOp(const char* path, char* into, size_t size, off_t offset, fuse_file_info* file)
{
    if (faults.readSizes)
        size = std::min(size, variedReadSize(*faults.readSizes));
    if (const auto fault = faults.readFaults.find(nameOf(path)); fault != faults.readFaults.end()) {
        const auto [from, number] = fault->second;
        if (offset >= from)
            return -number;
        size = std::min<size_t>(size, static_cast<size_t>(from - offset));
    }
    const ssize_t got = pread(static_cast<int>(file->fh), into, size, offset);
    return got < 0 ? failed() : static_cast<int>(got);
}

int writeOp(const char* path, const char* from, size_t size, off_t offset, fuse_file_info* file)
{
    const std::string name = nameOf(path);
    if (const auto fault = faults.writeFaults.find(name); fault != faults.writeFaults.end())
        return -fault->second;
    if (const auto room = faults.space.find(name); room != faults.space.end()) {
        if (offset >= room->second)
            return -ENOSPC;
        size = std::min<size_t>(size, static_cast<size_t>(room->second - offset));
    }
    const ssize_t put = pwrite(static_cast<int>(file->fh), from, size, offset);
    return put < 0 ? failed() : static_cast<int>(put);
}

// What close(2) returns is what this says.
int flushOp(const char* path, fuse_file_info*)
{
    const auto fault = faults.closeFaults.find(nameOf(path));
    return fault != faults.closeFaults.end() ? -fault->second : 0;
}

int releaseOp(const char*, fuse_file_info* file)
{
    close(static_cast<int>(file->fh));
    return 0;
}

int statfsOp(const char* path, struct statvfs* status)
{
    return statvfs(real(path).c_str(), status) == 0 ? 0 : failed();
}

void* initOp(fuse_conn_info*, fuse_config* config)
{
    // Nothing is cached: every call reaches the backing folder, so a file
    // changed there by the test is seen at once.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

bool takeFault(const std::string& argument)
{
    const std::optional<fault_words::Fault> fault = fault_words::fromArgument(argument);
    if (!fault)
        return false;
    switch (fault->kind) {
    case fault_words::Kind::VariedReads: faults.readSizes.emplace(fault->seed); break;
    case fault_words::Kind::ReadFault: faults.readFaults[fault->name] = {fault->amount, fault->error}; break;
    case fault_words::Kind::WriteFault: faults.writeFaults[fault->name] = fault->error; break;
    case fault_words::Kind::Space: faults.space[fault->name] = fault->amount; break;
    case fault_words::Kind::CloseFault: faults.closeFaults[fault->name] = fault->error; break;
    }
    return true;
}

// The exit status that says FUSE is out of this user's reach on this
// machine, which is no failure of a test.
constexpr int fuseUnreachable = 77;

// An ordinary user who may not open /dev/fuse has fusermount3 (set-user-ID
// root) mount the file system and hand over the open device, as libfuse
// itself does when only the kernel's mount is refused: over a socket pair
// named in _FUSE_COMMFD, as descriptor passing (SCM_RIGHTS). libfuse then
// serves the mount given as /dev/fd/N. -1 if it could not be mounted.
int mountThroughFusermount(const char* mountPoint, const char* options)
{
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return -1;
    const pid_t helper = fork();
    if (helper == 0) {
        close(sockets[0]);
        setenv("_FUSE_COMMFD", std::to_string(sockets[1]).c_str(), 1);
        execlp("fusermount3", "fusermount3", "-o", options, "--", mountPoint, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(sockets[1]);
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = helper > 0 ? recvmsg(sockets[0], &message, 0) : -1;
    close(sockets[0]);
    if (helper > 0)
        waitpid(helper, nullptr, 0);
    const cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
        return -1;
    int device = -1;
    std::memcpy(&device, CMSG_DATA(header), sizeof device);
    return device;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        (void)std::fputs("usage: faulty_fs BACKING MOUNTPOINT [FAULT]...\n", stderr);
        return 2;
    }
    char* resolved = realpath(argv[1], nullptr);
    if (resolved == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    backing = resolved;
    std::free(resolved);
    for (int i = 3; i < argc; ++i) {
        if (!takeFault(argv[i])) {
            (void)std::fprintf(stderr, "faulty_fs: unknown fault %s\n", argv[i]);
            return 2;
        }
    }
    // The kernel checks permissions from the backing files' modes, as on a
    // disk. Other users (a case run as nobody) may use it when root mounts
    // it; an ordinary user may not admit others without user_allow_other.
    static char program[] = "faulty_fs";
    static char foreground[] = "-f";
    static char singleThreaded[] = "-s";
    static char options[] = "-o";
    static char everyone[] = "allow_other,default_permissions,fsname=faulty_fs,subtype=faulty";
    static char ownerOnly[] = "default_permissions,fsname=faulty_fs,subtype=faulty";
    char* optionList = geteuid() == 0 ? everyone : ownerOnly;
    std::string mountPoint = argv[2];
    if (geteuid() != 0 && access("/dev/fuse", R_OK | W_OK) != 0) {
        const int device = mountThroughFusermount(argv[2], ownerOnly);
        if (device < 0) {
            (void)std::fprintf(stderr, "faulty_fs: this user cannot reach FUSE: fusermount3 could not mount %s\n",
                               argv[2]);
            return fuseUnreachable;
        }
        mountPoint = "/dev/fd/" + std::to_string(device);
    }
    char* fuseArguments[] = {program, foreground, singleThreaded, options, optionList, mountPoint.data(), nullptr};
    fuse_operations operations{};
    operations.getattr = getattrOp;
    operations.readlink = readlinkOp;
    operations.mkdir = mkdirOp;
    operations.unlink = unlinkOp;
    operations.rmdir = rmdirOp;
    operations.symlink = symlinkOp;
    operations.rename = renameOp;
    operations.chmod = chmodOp;
    operations.chown = chownOp;
    operations.truncate = truncateOp;
    operations.open = openOp;
    operations.read = readOp;
    operations.write = writeOp;
    operations.statfs = statfsOp;
    operations.flush = flushOp;
    operations.release = releaseOp;
    operations.readdir = readdirOp;
    operations.init = initOp;
    operations.create = createOp;
    operations.utimens = utimensOp;
    return fuse_main(6, fuseArguments, &operations, nullptr);
}
