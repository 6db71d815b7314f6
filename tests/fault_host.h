// A host for tests: replaces raw calls of the one table of host calls
// (host_calls.h), beneath the rules of host_policy.h, with calls that pass
// to the real ones, except that they can fail the n-th call of a kind, or
// every call from the n-th on, with a code of the host's own (an errno, or
// a Windows code), cut reads to sizes of their choice, make writes take
// fewer bytes than asked, and count calls and the bytes of every write.
// What the programs make of a failure thus goes through the same rules and
// the same mapping from the host's codes as a real one. Installed for the
// lifetime of a FaultHost.
#pragma once

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

#include "host_calls.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace testing_support {

// Codes of this host for the faults that tests inject; unnamedFault is
// one that no error table names, which the guarded files call a general
// failure.
namespace hostCode {
#if defined(_WIN32)
constexpr platform::ErrorCode readFault = ERROR_READ_FAULT;
constexpr platform::ErrorCode writeFault = ERROR_WRITE_FAULT;
constexpr platform::ErrorCode diskFull = ERROR_DISK_FULL;
constexpr platform::ErrorCode accessDenied = ERROR_ACCESS_DENIED;
constexpr platform::ErrorCode tooManyOpenFiles = ERROR_TOO_MANY_OPEN_FILES;
constexpr platform::ErrorCode writeProtected = ERROR_WRITE_PROTECT;
constexpr platform::ErrorCode unnamedFault = ERROR_NO_DATA;
#else
constexpr platform::ErrorCode readFault = EIO;
constexpr platform::ErrorCode writeFault = EIO;
constexpr platform::ErrorCode diskFull = ENOSPC;
constexpr platform::ErrorCode accessDenied = EACCES;
constexpr platform::ErrorCode tooManyOpenFiles = EMFILE;
constexpr platform::ErrorCode writeProtected = EROFS;
constexpr platform::ErrorCode unnamedFault = EBADF;
#endif
} // namespace hostCode

// The raw calls that a FaultHost replaces: opening a file (every OpenMode),
// closing, one read in order and one from a place, one write, seeking to
// the start, truncating, the status of an open file and of a name, opening
// a folder and taking its next entry, drawing entropy and starting a
// thread.
enum class HostCall {
    Open,
    Close,
    Read,
    ReadAt,
    Write,
    Seek,
    Truncate,
    Status,
    StatusOfName,
    OpenFolder,
    NextEntry,
    Entropy,
    StartThread,
    Count
};

class FaultHost {
public:
    FaultHost()
    {
        state() = State{};
        state().real = platform::calls;
        platform::Calls& calls = platform::calls;
        calls.openFile = [](const char* name, platform::OpenMode mode, platform::Handle& handle) {
            const platform::ErrorCode code =
                passed(HostCall::Open, [&] { return state().real.openFile(name, mode, handle); });
            state().handlesOpen += code == 0 ? 1 : 0;
            return code;
        };
        calls.read = read;
        calls.readAt = readAt;
        calls.write = write;
        calls.close = close;
        calls.seekToStart = [](platform::Handle handle) {
            const platform::ErrorCode code = passed(HostCall::Seek, [&] { return state().real.seekToStart(handle); });
            if (code == 0)
                state().readSoFar.erase(handle);
            return code;
        };
        calls.truncate = [](platform::Handle handle) {
            return passed(HostCall::Truncate, [&] { return state().real.truncate(handle); });
        };
        calls.statusOf = [](platform::Handle handle, platform::FileStatus& status) {
            return passed(HostCall::Status, [&] { return state().real.statusOf(handle, status); });
        };
        calls.statusOfName = [](const char* name, platform::FileStatus& status) {
            return passed(HostCall::StatusOfName, [&] { return state().real.statusOfName(name, status); });
        };
        calls.openFolder = [](const char* name, platform::FolderHandle& folder) {
            return passed(HostCall::OpenFolder, [&] { return state().real.openFolder(name, folder); });
        };
        calls.nextEntry = [](platform::FolderHandle folder, const char*& name) {
            name = nullptr;
            return passed(HostCall::NextEntry, [&] { return state().real.nextEntry(folder, name); });
        };
        calls.fillWithEntropy = [](void* into, std::size_t bytes) {
            return passed(HostCall::Entropy, [&] { return state().real.fillWithEntropy(into, bytes); });
        };
        calls.startThread = [](platform::ThreadStart& start, platform::ThreadHandle& thread) {
            return passed(HostCall::StartThread, [&] { return state().real.startThread(start, thread); });
        };
    }
    FaultHost(const FaultHost&) = delete;
    FaultHost& operator=(const FaultHost&) = delete;
    ~FaultHost() { platform::calls = state().real; }

    // The n-th call (from 1) of `call` fails with the host's `code`. Several
    // such plans may stand for one kind of call; the first made wins.
    void failCall(HostCall call, int n, platform::ErrorCode code) { plan(call, n, n, code); }
    // Every call of `call` from the n-th on fails with the host's `code`.
    void failCallsFrom(HostCall call, int n, platform::ErrorCode code) { plan(call, n, lastCall, code); }
    // Every read asks the real host for at most `bytes` bytes.
    void limitReads(std::int32_t bytes) { state().readLimits = {bytes}; }
    // Reads ask for at most these sizes, one after the other, over again.
    void varyReads(const std::vector<std::int32_t>& sizes) { state().readLimits = sizes; }
    // Reads of a file fail with the host's `code` once they reach byte
    // `offset`: a read that begins before it delivers the bytes up to it.
    // For reads in order (read) and from places (readAt) alike.
    void failReadsFrom(std::uint64_t offset, platform::ErrorCode code)
    {
        state().failReadsAt = offset;
        state().failReadsWith = code;
    }
    // Every write stores `missing` bytes fewer than it is given, and nothing
    // if it is given no more than that: a whole write then ends with the
    // write for the rest taking nothing, as on a disk that has filled up.
    void shortenWrites(std::int32_t missing) { state().writeShortfall = missing; }
    // The sizes handed to write, in order.
    const std::vector<std::int32_t>& writeSizes() const { return state().writeSizes; }
    int callCount(HostCall call) const { return state().count[index(call)]; }
    // The handles opened through this host and not closed again: a file
    // that a refusal leaves open is a leak.
    int handlesOpen() const { return state().handlesOpen; }
    // The bytes that reads have delivered so far.
    std::int64_t bytesRead() const { return state().bytesRead; }
    // The most bytes that one read has asked for: what the caller's buffer
    // must have room for.
    std::int32_t largestReadAsked() const { return state().largestReadAsked; }

private:
    static constexpr int lastCall = 1 << 30;
    static constexpr int kinds = static_cast<int>(HostCall::Count);

    struct Plan {
        HostCall call;
        int from;
        int to;
        platform::ErrorCode code;
    };
    struct State {
        platform::Calls real{};
        int count[kinds] = {};
        std::vector<Plan> plans;
        std::vector<std::int32_t> readLimits; // 0: no limit
        std::size_t nextLimit = 0;
        std::int32_t writeShortfall = 0;
        std::vector<std::int32_t> writeSizes;
        std::int64_t bytesRead = 0;
        std::int32_t largestReadAsked = 0; // reached by several threads through atomic_ref
        int handlesOpen = 0;
        std::uint64_t failReadsAt = UINT64_MAX;
        platform::ErrorCode failReadsWith = 0;
        std::map<platform::Handle, std::uint64_t> readSoFar; // in order, by handle
    };
    static State& state()
    {
        static State current;
        return current;
    }
    static void noteAsked(std::int32_t size)
    {
        std::atomic_ref<std::int32_t> largestAsked(state().largestReadAsked);
        std::int32_t largest = largestAsked.load();
        while (size > largest && !largestAsked.compare_exchange_weak(largest, size)) {
        }
    }
    // The size a read of `size` bytes at `offset` asks the real host for:
    // cut to the planned fault, and to the read sizes (for reads from
    // places, chosen by the place, so that threads that read at once need
    // no shared count).
    static std::int32_t sizeAt(std::uint64_t offset, std::int32_t size, std::size_t limitIndex)
    {
        if (!state().readLimits.empty()) {
            const std::int32_t limit = state().readLimits[limitIndex % state().readLimits.size()];
            size = limit > 0 ? std::min(size, limit) : size;
        }
        if (state().failReadsAt != UINT64_MAX)
            size = static_cast<std::int32_t>(std::min<std::uint64_t>(size, state().failReadsAt - offset));
        return size;
    }
    static int index(HostCall call) { return static_cast<int>(call); }
    static void plan(HostCall call, int from, int to, platform::ErrorCode code)
    {
        state().plans.push_back({call, from, to, code});
    }
    // The planned failure for this call, or 0.
    static platform::ErrorCode planned(HostCall call)
    {
        // The entropy and the threads are called for by several threads at
        // once.
        const int n = std::atomic_ref<int>(state().count[index(call)]).fetch_add(1) + 1;
        for (const Plan& plan : state().plans)
            if (plan.call == call && n >= plan.from && n <= plan.to)
                return plan.code;
        return 0;
    }
    // The planned failure, or else what the real call gives.
    template <typename Real>
    static platform::ErrorCode passed(HostCall call, Real&& real)
    {
        const platform::ErrorCode code = planned(call);
        return code != 0 ? code : real();
    }

    static platform::ErrorCode read(platform::Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t& got)
    {
        got = 0;
        noteAsked(size);
        const platform::ErrorCode code = planned(HostCall::Read);
        if (code != 0)
            return code;
        std::uint64_t& position = state().readSoFar[handle];
        if (position >= state().failReadsAt)
            return state().failReadsWith;
        size = sizeAt(position, size, state().nextLimit++);
        const platform::ErrorCode refused = state().real.read(handle, into, size, got);
        state().bytesRead += refused == 0 ? got : 0;
        position += refused == 0 ? static_cast<std::uint64_t>(got) : 0;
        return refused;
    }
    // Reads from places are made by several threads at once: the n-th of
    // them is whichever reaches the count n-th.
    static platform::ErrorCode readAt(platform::Handle handle, std::uint64_t offset, std::uint8_t* into,
                                      std::int32_t size, std::int32_t& got)
    {
        got = 0;
        noteAsked(size);
        const platform::ErrorCode code = planned(HostCall::ReadAt);
        if (code != 0)
            return code;
        if (offset >= state().failReadsAt)
            return state().failReadsWith;
        return state().real.readAt(handle, offset, into, sizeAt(offset, size, static_cast<std::size_t>(offset / 7)),
                                   got);
    }
    static platform::ErrorCode write(platform::Handle handle, const std::uint8_t* from, std::int32_t size,
                                     std::int32_t& put)
    {
        put = 0;
        state().writeSizes.push_back(size);
        const platform::ErrorCode code = planned(HostCall::Write);
        if (code != 0)
            return code;
        const std::int32_t stored = std::max(0, size - state().writeShortfall);
        return stored == 0 ? 0 : state().real.write(handle, from, stored, put);
    }
    // The handle is released either way, so that a failed close leaks none.
    static platform::ErrorCode close(platform::Handle handle)
    {
        const platform::ErrorCode code = planned(HostCall::Close);
        state().readSoFar.erase(handle);
        --state().handlesOpen;
        const platform::ErrorCode real = state().real.close(handle);
        return code != 0 ? code : real;
    }
};

} // namespace testing_support
