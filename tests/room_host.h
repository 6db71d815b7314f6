// The host's zeroed room as the system gives it, or refuses it: the raw
// calls that map and give back its pages, counting the maps asked for and
// the bytes still held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_calls.h"

namespace testing_support {

struct RoomHost {
    // Maps of room asked of the system.
    static inline int taken = 0;
    // Bytes mapped and not yet given back.
    static inline std::int64_t bytesHeld = 0;
    static inline bool refusing = false;
    static inline platform::Calls real{};

    explicit RoomHost(bool refuse)
    {
        taken = 0;
        bytesHeld = 0;
        refusing = refuse;
        real = platform::calls;
        platform::calls.mapRoom = [](std::size_t bytes) -> void* {
            ++taken;
            void* const room = refusing ? nullptr : real.mapRoom(bytes);
            bytesHeld += room == nullptr ? 0 : static_cast<std::int64_t>(bytes);
            return room;
        };
        platform::calls.unmapRoom = [](void* room, std::size_t bytes) {
            bytesHeld -= static_cast<std::int64_t>(bytes);
            real.unmapRoom(room, bytes);
        };
    }
    RoomHost(const RoomHost&) = delete;
    RoomHost& operator=(const RoomHost&) = delete;
    ~RoomHost() { platform::calls = real; }
};

} // namespace testing_support
