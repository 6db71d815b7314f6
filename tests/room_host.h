// The host's zeroed room as the system gives it, or refuses it, counting
// what is taken and given back.
#pragma once

#include <cstddef>

#include "host_calls.h"

namespace testing_support {

struct RoomHost {
    static inline int taken = 0;
    static inline int givenBack = 0;
    static inline bool refusing = false;
    static inline platform::Calls real{};

    explicit RoomHost(bool refuse)
    {
        taken = givenBack = 0;
        refusing = refuse;
        real = platform::calls;
        platform::calls.takeZeroedRoom = [](std::size_t bytes, platform::RoomUse use) -> void* {
            ++taken;
            return refusing ? nullptr : real.takeZeroedRoom(bytes, use);
        };
        platform::calls.giveBackZeroedRoom = [](void* room, std::size_t bytes) {
            ++givenBack;
            real.giveBackZeroedRoom(room, bytes);
        };
    }
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;
    ~RoomHost() { platform::calls = real; }
};

} // namespace testing_support
