// Room for the planner's large tables, taken straight from the system
// (host_policy.h): it comes zeroed, and only the pages that are touched are
// ever given memory. The two kinds of table differ by how they are reached:
//
//   FixedTable      a table of a size fixed when it is made: where it is
//                   reached at scattered places (the hash table of previous
//                   requests), on Linux in large pages, through which a
//                   table much larger than the processor's caches is
//                   reached far faster; where it is reached in order (the
//                   count's blocks of the file), in the system's own pages;
//   GrowingTable    a table that grows as it is filled, reached near where
//                   it was last written (the end tree's levels): in the
//                   system's own pages, as gathering large pages costs more
//                   than they gain there.
//
// Small tables come from the ordinary heap.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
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
struct InOrderRoom {
    using value_type = T;

    InOrderRoom() = default;
    template <typename U>
    explicit InOrderRoom(const InOrderRoom<U>&)
    {
    }

    T* allocate(std::size_t count)
    {
        return static_cast<T*>(takeLargeRoom(bytesOfEntries<T>(count), platform::RoomUse::InOrder));
    }
    void deallocate(T* room, std::size_t count) { giveBackLargeRoom(room, count * sizeof(T)); }

    friend bool operator==(const InOrderRoom&, const InOrderRoom&) { return true; }
};

template <typename T>
using GrowingTable = std::vector<T, InOrderRoom<T>>;

// A table of `count` zeroes that are never written to set it up: only the
// entries that are used take memory.
template <typename T>
struct FixedTable {
    T* entries = nullptr;
    std::size_t count = 0;

    explicit FixedTable(std::size_t size, platform::RoomUse use = platform::RoomUse::Scattered)
        : entries(static_cast<T*>(takeLargeRoom(bytesOfEntries<T>(size), use))), count(size)
    {
    }
    FixedTable(const FixedTable&) = delete;
    FixedTable& operator=(const FixedTable&) = delete;
    FixedTable(FixedTable&& other) noexcept : entries(other.entries), count(other.count)
    {
        other.entries = nullptr;
        other.count = 0;
    }
    FixedTable& operator=(FixedTable&& other) noexcept
    {
        std::swap(entries, other.entries);
        std::swap(count, other.count);
        return *this;
    }
    ~FixedTable()
    {
        if (entries != nullptr)
            giveBackLargeRoom(entries, count * sizeof(T));
    }
    T& operator[](std::size_t index) { return entries[index]; }
    const T& operator[](std::size_t index) const { return entries[index]; }
};

} // namespace planner
