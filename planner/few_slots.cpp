// The play of the requests through few slots; the algorithm is told in
// few_slots.h.
#include "few_slots.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <type_traits>

#include "planner.h"

namespace planner {
namespace {

// The next uses are held in groups of four lanes; the lanes beyond those
// in use hold unusedSlot, which lies above every next use, so that the
// array stays sorted as a whole.
constexpr std::size_t slotGroupSize = 4;
constexpr unsigned mostSlotGroups = static_cast<unsigned>(mostFewSlots) / slotGroupSize;
constexpr std::int32_t unusedSlot = std::numeric_limits<std::int32_t>::max();
static_assert(mostFewSlots % slotGroupSize == 0);

// Everything the play changes, taken in once and given back once.
struct FewSlotPlay {
    std::int32_t nextUses[mostFewSlots] = {}; // ascending, `used` of them
    const std::int32_t* distant = nullptr;    // the next distant use is *--distant
    std::int64_t misses = 0;
    std::int64_t used = 0;       // slots holding a next use
    std::int64_t neverAgain = 0; // cached items never requested again, which hold none
};

// What the play reads: the cache's size and "none".
struct FewSlotInput {
    std::size_t itemsRead = 0;
    std::int64_t slots = 0;
    std::int32_t none = 0;
};

void eraseSlot(FewSlotPlay& play, std::int64_t slot)
{
    std::copy(play.nextUses + slot + 1, play.nextUses + play.used, play.nextUses + slot);
    play.nextUses[--play.used] = unusedSlot;
}

void insertSlot(FewSlotPlay& play, std::int32_t next)
{
    std::int32_t* const end = play.nextUses + play.used;
    std::int32_t* const at = std::upper_bound(play.nextUses, end, next);
    std::copy_backward(at, end, end + 1);
    *at = next;
    ++play.used;
}

// One request, at `position`, whose next use is `next`. All next uses held
// lie ahead of the request being played, so a hit is on the smallest.
void playOne(FewSlotPlay& play, const FewSlotInput& input, std::int32_t position, std::int32_t next)
{
    assert(play.used + play.neverAgain <= input.slots);
    if (play.used > 0 && play.nextUses[0] == position) {
        eraseSlot(play, 0);
    } else {
        ++play.misses;
        if (play.used + play.neverAgain == input.slots) {
            if (play.neverAgain > 0)
                --play.neverAgain; // which of them goes changes no later hit
            else
                eraseSlot(play, play.used - 1); // the eviction: the farthest next use
        }
    }
    if (next == input.none)
        ++play.neverAgain;
    else
        insertSlot(play, next);
}

// Distances are never negative, whatever the width; 0 stands for one too
// long for it.
template <typename Entry>
std::int32_t nextUseAt(const Entry* distances, std::size_t position, const std::int32_t*& distant)
{
    const auto step = static_cast<std::make_unsigned_t<Entry>>(distances[position]);
    return step != 0 ? static_cast<std::int32_t>(position + step) : *--distant;
}

template <unsigned Groups, typename Entry>
FewSlotPlay playRequestsPortable(FewSlotPlay play, const Entry* distances, const FewSlotInput& input)
{
    for (std::size_t position = 0; position < input.itemsRead; ++position)
        playOne(play, input, static_cast<std::int32_t>(position), nextUseAt(distances, position, play.distant));
    return play;
}

#if BATCHCOUNTERS_SSE2
template <unsigned Groups>
struct SlotLanes {
    __m128i groups[Groups];
};

template <unsigned Groups>
SlotLanes<Groups> loadLanes(const std::int32_t* nextUses)
{
    SlotLanes<Groups> lanes;
    for (std::size_t group = 0; group < Groups; ++group)
        lanes.groups[group] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nextUses + group * slotGroupSize));
    return lanes;
}

template <unsigned Groups>
void storeLanes(const SlotLanes<Groups>& lanes, std::int32_t* nextUses)
{
    for (std::size_t group = 0; group < Groups; ++group)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(nextUses + group * slotGroupSize), lanes.groups[group]);
}

__m128i select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The lanes moved one down, the top one filled from `above`.
template <unsigned Groups>
SlotLanes<Groups> movedDown(const SlotLanes<Groups>& lanes, __m128i above)
{
    SlotLanes<Groups> moved;
    for (std::size_t group = 0; group < Groups; ++group)
        moved.groups[group] = _mm_or_si128(_mm_srli_si128(lanes.groups[group], 4),
                                           _mm_slli_si128(group + 1 < Groups ? lanes.groups[group + 1] : above, 12));
    return moved;
}

// The full cache, every slot holding a next use, and a request with a next
// use to keep, as nearly every request is once the slots have filled: a
// hit takes out the smallest next use (the lanes move down), a miss the
// largest (the last lane), and the new next use goes in where it sorts
// (lanes above it move up). Each is a select over all lanes, so no branch
// depends on whether the request hits. The rest go through playOne.
template <unsigned Groups, typename Entry>
FewSlotPlay playRequestsSse2(FewSlotPlay play, const Entry* distances, const FewSlotInput& input)
{
    const __m128i unused = _mm_set1_epi32(unusedSlot);
    const __m128i below = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
    SlotLanes<Groups> lastSlot; // the lane of the farthest next use, when all are used
    for (std::size_t group = 0; group < Groups; ++group) {
        const auto lane = static_cast<std::int32_t>(input.slots - 1 - static_cast<std::int64_t>(group * slotGroupSize));
        lastSlot.groups[group] = _mm_cmpeq_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(lane));
    }
    SlotLanes<Groups> lanes = loadLanes<Groups>(play.nextUses);
    for (std::size_t position = 0; position < input.itemsRead; ++position) {
        const std::int32_t next = nextUseAt(distances, position, play.distant);
        if (next == input.none || play.used < input.slots) {
            storeLanes(lanes, play.nextUses);
            playOne(play, input, static_cast<std::int32_t>(position), next);
            lanes = loadLanes<Groups>(play.nextUses);
            continue;
        }
        const __m128i hit =
            _mm_shuffle_epi32(_mm_cmpeq_epi32(lanes.groups[0], _mm_set1_epi32(static_cast<std::int32_t>(position))), 0);
        const SlotLanes<Groups> down = movedDown(lanes, unused);
        SlotLanes<Groups> kept;
        for (std::size_t group = 0; group < Groups; ++group)
            kept.groups[group] =
                select(hit, down.groups[group], select(lastSlot.groups[group], unused, lanes.groups[group]));
        const __m128i nextLanes = _mm_set1_epi32(next);
        for (std::size_t group = 0; group < Groups; ++group) {
            const __m128i previous = _mm_or_si128(_mm_slli_si128(kept.groups[group], 4),
                                                  _mm_srli_si128(group > 0 ? kept.groups[group - 1] : below, 12));
            const __m128i staying = _mm_cmpgt_epi32(nextLanes, kept.groups[group]);
            const __m128i moving = _mm_cmpgt_epi32(nextLanes, previous);
            lanes.groups[group] = select(staying, kept.groups[group], select(moving, nextLanes, previous));
        }
        play.misses += _mm_cvtsi128_si32(hit) != 0 ? 0 : 1;
    }
    storeLanes(lanes, play.nextUses);
    return play;
}
#endif

// Sets up the play, runs `Play` for the groups that `capacity` slots need,
// and reads the result.
template <template <unsigned, typename> typename Play>
bool playFewSlotsWith(std::int64_t& missCount)
{
    assert(capacity > 0 && capacity <= mostFewSlots);
    FewSlotPlay play;
    std::fill(std::begin(play.nextUses), std::end(play.nextUses), unusedSlot);
    play.distant = distantNextUses.data() + distantNextUses.size();
    const FewSlotInput input{nextUse.size(), capacity, requestCount};
    const auto groups = static_cast<unsigned>((capacity + slotGroupSize - 1) / slotGroupSize);
    play = nextUse.visit([&](const auto& distances) {
        using Entry = typename std::remove_reference_t<decltype(distances)>::value_type;
        switch (groups) {
        case 1: return Play<1, Entry>::run(play, distances.data(), input);
        case 2: return Play<2, Entry>::run(play, distances.data(), input);
        case 3: return Play<3, Entry>::run(play, distances.data(), input);
        case 4: return Play<4, Entry>::run(play, distances.data(), input);
        case 5: return Play<5, Entry>::run(play, distances.data(), input);
        case 6: return Play<6, Entry>::run(play, distances.data(), input);
        case 7: return Play<7, Entry>::run(play, distances.data(), input);
        default: return Play<mostSlotGroups, Entry>::run(play, distances.data(), input);
        }
    });
    assert(play.distant == distantNextUses.data());
    assert(std::is_sorted(std::begin(play.nextUses), std::end(play.nextUses)));
    missCount = play.misses;
    // Item 0's last request read has the first of those not held as its
    // next use, which no other item has.
    const auto itemsRead = static_cast<std::int32_t>(input.itemsRead);
    return itemsRead < requestCount &&
           std::binary_search(std::begin(play.nextUses), std::end(play.nextUses), itemsRead);
}

template <unsigned Groups, typename Entry>
struct PortablePlay {
    static FewSlotPlay run(const FewSlotPlay& play, const Entry* distances, const FewSlotInput& input)
    {
        return playRequestsPortable<Groups>(play, distances, input);
    }
};

#if BATCHCOUNTERS_SSE2
template <unsigned Groups, typename Entry>
struct Sse2Play {
    static FewSlotPlay run(const FewSlotPlay& play, const Entry* distances, const FewSlotInput& input)
    {
        return playRequestsSse2<Groups>(play, distances, input);
    }
};
#endif

} // namespace

bool playFewSlotsPortable(std::int64_t& missCount) { return playFewSlotsWith<PortablePlay>(missCount); }

#if BATCHCOUNTERS_SSE2
bool playFewSlotsSse2(std::int64_t& missCount) { return playFewSlotsWith<Sse2Play>(missCount); }
#endif

} // namespace planner
