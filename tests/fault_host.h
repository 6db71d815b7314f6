// A host for tests: passes every call to the real one, except that it can
// fail the n-th call of a kind with a chosen error number, cut reads to
// sizes of its choice, make writes take fewer bytes than asked, and count
// the bytes of every write. Installed for the lifetime of a FaultHost.
#pragma once

#include <algorithm>
#include <vector>

#include "host.h"

namespace testing_support {

enum class HostCall { OpenExisting, CreateOrTruncate, Read, Write, Close, Count };

class FaultHost {
public:
    FaultHost()
    {
        state() = State{};
        state().real = textfiles::host::calls;
        textfiles::host::calls.openExisting = openExisting;
        textfiles::host::calls.createOrTruncate = createOrTruncate;
        textfiles::host::calls.read = read;
        textfiles::host::calls.write = write;
        textfiles::host::calls.close = close;
    }
    FaultHost(const FaultHost&) = delete;
    FaultHost& operator=(const FaultHost&) = delete;
    ~FaultHost() { textfiles::host::calls = state().real; }

    // The n-th call (from 1) of `call` fails with `number`.
    void failCall(HostCall call, int n, std::int16_t number)
    {
        state().failOn[index(call)] = n;
        state().failWith[index(call)] = number;
    }
    // Every read asks the real host for at most `bytes` bytes.
    void limitReads(std::int32_t bytes) { state().readLimits = {bytes}; }
    // Reads ask for at most these sizes, one after the other, over again.
    void varyReads(const std::vector<std::int32_t>& sizes) { state().readLimits = sizes; }
    // Every write stores `missing` bytes fewer than it is given.
    void shortenWrites(std::int32_t missing) { state().writeShortfall = missing; }
    // The sizes handed to write, in order.
    const std::vector<std::int32_t>& writeSizes() const { return state().writeSizes; }
    int callCount(HostCall call) const { return state().count[index(call)]; }
    // The bytes that reads have delivered so far.
    std::int64_t bytesRead() const { return state().bytesRead; }

private:
    struct State {
        textfiles::host::Calls real{};
        int count[static_cast<int>(HostCall::Count)] = {};
        int failOn[static_cast<int>(HostCall::Count)] = {};
        std::int16_t failWith[static_cast<int>(HostCall::Count)] = {};
        std::vector<std::int32_t> readLimits; // 0: no limit
        std::size_t nextLimit = 0;
        std::int32_t writeShortfall = 0;
        std::vector<std::int32_t> writeSizes;
        std::int64_t bytesRead = 0;
    };
    static State& state()
    {
        static State current;
        return current;
    }
    static int index(HostCall call) { return static_cast<int>(call); }
    // The planned failure for this call, or 0.
    static std::int16_t planned(HostCall call)
    {
        const int n = ++state().count[index(call)];
        return n == state().failOn[index(call)] ? state().failWith[index(call)] : 0;
    }

    static std::int16_t openExisting(const char* name, textfiles::host::Handle* handle)
    {
        const std::int16_t number = planned(HostCall::OpenExisting);
        return number != 0 ? number : state().real.openExisting(name, handle);
    }
    static std::int16_t createOrTruncate(const char* name, textfiles::host::Handle* handle)
    {
        const std::int16_t number = planned(HostCall::CreateOrTruncate);
        return number != 0 ? number : state().real.createOrTruncate(name, handle);
    }
    static std::int16_t read(textfiles::host::Handle handle, std::uint8_t* into, std::int32_t size, std::int32_t* got)
    {
        const std::int16_t number = planned(HostCall::Read);
        if (number != 0)
            return number;
        if (!state().readLimits.empty()) {
            const std::int32_t limit = state().readLimits[state().nextLimit++ % state().readLimits.size()];
            size = limit > 0 ? std::min(size, limit) : size;
        }
        const std::int16_t refused = state().real.read(handle, into, size, got);
        state().bytesRead += refused == 0 ? *got : 0;
        return refused;
    }
    static std::int16_t write(textfiles::host::Handle handle, const std::uint8_t* from, std::int32_t size,
                              std::int32_t* put)
    {
        state().writeSizes.push_back(size);
        const std::int16_t number = planned(HostCall::Write);
        if (number != 0)
            return number;
        const std::int32_t stored = std::max(0, size - state().writeShortfall);
        return state().real.write(handle, from, stored, put);
    }
    static std::int16_t close(textfiles::host::Handle handle, textfiles::host::Direction direction)
    {
        const std::int16_t number = planned(HostCall::Close);
        const std::int16_t real = state().real.close(handle, direction);
        return number != 0 ? number : real;
    }
};

} // namespace testing_support
