// Cuts the reads of the system file calls (what rudeziv reads its request
// file with) to sizes taken in turn from a cycle, for the lifetime of the
// object. The one place where a test replaces systemfiles' read call.
#pragma once

#include <cstdint>
#include <vector>

#include "systemfiles.h"

namespace testing_support {

class CutSystemReads {
public:
    explicit CutSystemReads(std::vector<std::int32_t> sizes) : real_(systemfiles::calls.readSome)
    {
        state() = State{std::move(sizes), 0, real_};
        if (!state().sizes.empty())
            systemfiles::calls.readSome = readSome;
    }
    CutSystemReads(const CutSystemReads&) = delete;
    CutSystemReads& operator=(const CutSystemReads&) = delete;
    ~CutSystemReads() { systemfiles::calls.readSome = real_; }

private:
    using ReadSome = decltype(systemfiles::calls.readSome);
    struct State {
        std::vector<std::int32_t> sizes; // each above 0
        std::size_t next = 0;
        ReadSome real = nullptr;
    };
    static State& state()
    {
        static State current;
        return current;
    }
    static systemfiles::ErrorCode readSome(systemfiles::Handle handle, std::uint8_t* into, std::int32_t size,
                                           std::int32_t& got)
    {
        State& now = state();
        const std::int32_t cut = now.sizes[now.next++ % now.sizes.size()];
        return now.real(handle, into, size < cut ? size : cut, got);
    }

    ReadSome real_;
};

} // namespace testing_support
