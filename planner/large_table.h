// Room for the planner's large tables, taken straight from the system: it
// comes zeroed, and only the pages that are touched are ever given memory.
// The tables reached at scattered places (ZeroedTable: the hash tables and
// the position tree) are asked for in huge pages on Linux, through which a
// table much larger than the processor's caches is reached far faster; the
// tables read and written in order (LargeTable: the requests, their next
// uses, and the forward count's tree of track ends, whose words are reached
// near the latest positions) are not, as gathering huge pages costs more
// than they gain there.
// Small tables come from the C heap (the host table's heap room).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "host_policy.h"

namespace planner {

// Zeroed room for `bytes`, reached as `use` says; throws std::bad_alloc
// when the system refuses.
void* takeLargeRoom(std::size_t bytes, platform::RoomUse use);
void giveBackLargeRoom(void* room, std::size_t bytes);

// The bytes of `count` entries of T; throws std::bad_alloc where that is
// more than a size can hold (as on a 32-bit build), rather than wrap.
template <typename T>
std::size_t bytesOfEntries(std::size_t count)
{
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
        throw std::bad_alloc();
    return count * sizeof(T);
}

template <typename T>
struct LargeTableAllocator {
    using value_type = T;

    LargeTableAllocator() = default;
    template <typename U>
    explicit LargeTableAllocator(const LargeTableAllocator<U>&)
    {
    }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(takeLargeRoom(bytesOfEntries<T>(count), platform::RoomUse::InOrder));
    }
    void deallocate(T* room, std::size_t count) { giveBackLargeRoom(room, count * sizeof(T)); }

    friend bool operator==(const LargeTableAllocator&, const LargeTableAllocator&) { return true; }
};

template <typename T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

// A table of `count` zeroes that are never written to set it up: only the
// entries that are used take memory.
template <typename T>
struct ZeroedTable {
    T* entries = nullptr;
    std::size_t count = 0;

    explicit ZeroedTable(std::size_t size)
        : entries(static_cast<T*>(takeLargeRoom(bytesOfEntries<T>(size), platform::RoomUse::Scattered))), count(size)
    {
    }
    ZeroedTable(const ZeroedTable&) = delete;
    ZeroedTable& operator=(const ZeroedTable&) = delete;
    ZeroedTable(ZeroedTable&& other) noexcept : entries(other.entries), count(other.count)
    {
        other.entries = nullptr;
        other.count = 0;
    }
    ZeroedTable& operator=(ZeroedTable&& other) noexcept
    {
        std::swap(entries, other.entries);
        std::swap(count, other.count);
        return *this;
    }
    ~ZeroedTable()
    {
        if (entries != nullptr)
            giveBackLargeRoom(entries, count * sizeof(T));
    }
    T& operator[](std::size_t index) { return entries[index]; }
    const T& operator[](std::size_t index) const { return entries[index]; }
};

} // namespace planner
