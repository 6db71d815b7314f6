// Batches of items handed from a reading thread to the counting one: a
// bounded buffer of a few large batches (single producer, single consumer),
// guarded by a mutex with a condition variable for each side. A batch holds
// tens of thousands of items, so a file of millions takes only a few hundred
// handovers, and the reader stays at most a few batches ahead.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

namespace planner {

struct BatchRing {
    static constexpr std::size_t slotCount = 4;
    static constexpr std::size_t batchItems = std::size_t{1} << 15;

    std::vector<std::int32_t> items = std::vector<std::int32_t>(slotCount * batchItems);
    std::size_t counts[slotCount] = {};
    std::uint64_t filled = 0;   // batches handed over
    std::uint64_t emptied = 0;  // batches given back
    bool finished = false;      // the reader hands over no more
    std::exception_ptr failure; // why the reader stopped early, if it failed
    bool abandoned = false;     // the counter takes no more
    std::mutex guard;
    std::condition_variable emptiedOne;
    std::condition_variable filledOne;

    // The reader's side: the batch to fill next, once there is room for it;
    // nullptr when the counter has stopped.
    std::int32_t* batchToFill()
    {
        std::unique_lock<std::mutex> held(guard);
        emptiedOne.wait(held, [&] { return abandoned || filled - emptied < slotCount; });
        return abandoned ? nullptr : items.data() + (filled % slotCount) * batchItems;
    }
    void handOver(std::size_t count)
    {
        changeAndWake(filledOne, [&] {
            counts[filled % slotCount] = count;
            ++filled;
        });
    }
    // `failed` is what stopped the reader before the end, if anything did.
    void finish(std::exception_ptr failed = nullptr)
    {
        changeAndWake(filledOne, [&] {
            finished = true;
            failure = std::move(failed);
        });
    }

    // The counter's side: the next batch, once it is there; false when the
    // reader has finished and every batch was taken (failure then says
    // whether it failed).
    bool takeBatch(const std::int32_t*& batch, std::size_t& count)
    {
        std::unique_lock<std::mutex> held(guard);
        filledOne.wait(held, [&] { return finished || filled > emptied; });
        if (filled == emptied)
            return false;
        batch = items.data() + (emptied % slotCount) * batchItems;
        count = counts[emptied % slotCount];
        return true;
    }
    void giveBack()
    {
        changeAndWake(emptiedOne, [&] { ++emptied; });
    }
    void abandon()
    {
        changeAndWake(emptiedOne, [&] { abandoned = true; });
    }

    // Changes the state under the mutex, then wakes the other side.
    template <typename Change>
    void changeAndWake(std::condition_variable& waiting, Change&& change)
    {
        {
            const std::lock_guard<std::mutex> held(guard);
            change();
        }
        waiting.notify_one();
    }
};

} // namespace planner
