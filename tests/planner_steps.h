// rudeziv's steps driven from the tests: "rudeziv.in" read as the reading
// step reads it, items linked and counted on tracks a batch at a time as
// the count takes them, and the original algorithms' count of the same.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "next_use.h"
#include "planner.h"
#include "planner_reference.h"
#include "read_requests.h"
#include "track_count.h"

namespace testing_support {

using Items = std::vector<std::int32_t>;

struct FileRead {
    std::int32_t requestCount = 0;
    std::int32_t capacity = 0;
    Items items; // those the file holds, up to N

    bool operator==(const FileRead&) const = default;
};

// N, K and the items of "rudeziv.in", read by rudeziv's reading step.
inline FileRead readRequestFile()
{
    planner::resetTables();
    planner::RequestFile in;
    planner::readRequests(in);
    FileRead read{planner::requestCount, planner::capacity, {}};
    std::int32_t batch[4096];
    for (auto left = static_cast<std::uint32_t>(std::max(read.requestCount, 0)); left > 0;) {
        const std::size_t got = planner::readRequestItems(in, batch, std::min<std::size_t>(left, std::size(batch)));
        if (got == 0)
            break;
        read.items.insert(read.items.end(), batch, batch + got);
        left -= static_cast<std::uint32_t>(got);
    }
    planner::closeRequests(in);
    return read;
}

// The count on tracks of `read` for a file that claims `claimed` requests
// and gives `slots` slots, linked and played in batches of `batch` items
// (random sizes up to 700 for 0). As the program counts: the requests the
// file claims but does not hold are item 0, of which the first is played.
inline std::int32_t countedOnTracks(std::int32_t claimed, std::int32_t slots, const Items& read, std::size_t batch = 0)
{
    planner::resetTables();
    planner::requestCount = claimed;
    planner::capacity = slots;
    if (slots <= 0)
        return std::max(claimed, 0);
    std::mt19937 random(static_cast<std::uint32_t>(read.size()));
    planner::startLinkingRequests();
    planner::startCountingMisses();
    Items fits;
    for (std::size_t from = 0; from < read.size();) {
        const std::size_t count = std::min(read.size() - from, batch != 0 ? batch : 1 + random() % 700);
        fits.assign(read.begin() + static_cast<std::ptrdiff_t>(from),
                    read.begin() + static_cast<std::ptrdiff_t>(from + count));
        planner::buildNextUse(fits.data(), count);
        planner::countMisses(fits.data(), count);
        from += count;
    }
    if (static_cast<std::int64_t>(read.size()) < claimed) {
        std::int32_t itemZero = 0;
        planner::buildNextUse(&itemZero, 1);
        planner::countMisses(&itemZero, 1);
    }
    const planner::TrackCount played = planner::finishCountingMisses();
    const planner::NextUseLinks links = planner::finishLinkingRequests();
    return static_cast<std::int32_t>(std::int64_t{links.linked} - played.hits - links.repeats);
}

// The tables of the original algorithms for `read`, the rest of the
// `claimed` requests item 0.
inline reference::PlannerTables referenceFor(std::int32_t claimed, std::int32_t slots, const Items& read)
{
    reference::PlannerTables t;
    t.requestCount = claimed;
    t.capacity = slots;
    t.requests = read;
    t.requests.resize(static_cast<std::size_t>(std::max(claimed, 0)), 0);
    reference::buildNextUse(t);
    reference::countMisses(t);
    return t;
}

// The count of the original algorithms: the quicksort, the next-use links
// and the linear scan.
inline std::int32_t linearScanMisses(std::int32_t claimed, std::int32_t slots, const Items& read)
{
    return referenceFor(claimed, slots, read).misses;
}

// Items from `distinct` values: from 0 up, or some of them (`wideShare` in
// eight) anywhere in 32 bits, negative ones and those past 65535 included;
// with runs of one item now and then, whose repeats need no track.
inline Items randomItems(std::mt19937& random, std::size_t length, std::uint32_t distinct, unsigned wideShare)
{
    Items values(distinct);
    for (std::uint32_t k = 0; k < distinct; ++k)
        values[k] = random() % 8 < wideShare ? static_cast<std::int32_t>(random()) : static_cast<std::int32_t>(k);
    Items items(length);
    for (std::size_t at = 0; at < length; ++at)
        items[at] = random() % 6 == 0 && at > 0 ? items[at - 1] : values[random() % distinct];
    return items;
}

} // namespace testing_support
