// The play of the requests through few slots: Belady's rule over the
// cached items' next uses, held sorted in a small array used as a
// double-ended priority queue. The algorithm is told in few_slots.h in
// pseudo-code; the reference is the linear scan of
// tests/planner_reference.h, to which tests/planner_test.cpp holds both
// plays, and the SSE2 play to its portable twin.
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
    std::int64_t missCount = 0;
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
        ++play.missCount;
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
// The next uses as doubles, two to a register, which hold them exactly and
// have the minimum and maximum that SSE2 lacks for 32-bit integers.
template <unsigned Groups>
struct SlotLanes {
    static constexpr std::size_t pairs = std::size_t{2} * Groups;
    __m128d pair[pairs];
};

template <unsigned Groups>
SlotLanes<Groups> loadLanes(const std::int32_t* nextUses)
{
    SlotLanes<Groups> lanes;
    for (std::size_t pair = 0; pair < lanes.pairs; ++pair)
        lanes.pair[pair] = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nextUses + 2 * pair)));
    return lanes;
}

template <unsigned Groups>
void storeLanes(const SlotLanes<Groups>& lanes, std::int32_t* nextUses)
{
    for (std::size_t pair = 0; pair < lanes.pairs; ++pair)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(nextUses + 2 * pair), _mm_cvttpd_epi32(lanes.pair[pair]));
}

// The full cache, every slot holding a next use, and a request with a next
// use n to keep, as nearly every request is once the slots have filled. A
// hit takes out the smallest next use and a miss the largest (the last
// slot's, made unused first: a'), and n goes in where it sorts. Over sorted
// lanes a[i] both are a merge step, for lane i:
//   after a hit:   min(a[i+1], max(a[i], n))    (the lanes below n move down)
//   after a miss:  min(a'[i], max(a'[i-1], n))  (the lanes above n move up)
// Both are worked out and one is selected, so no branch depends on whether
// the request hits. The rest go through playOne.
template <unsigned Groups, typename Entry>
FewSlotPlay playRequestsSse2(FewSlotPlay play, const Entry* distances, const FewSlotInput& input)
{
    constexpr std::size_t pairs = SlotLanes<Groups>::pairs;
    const __m128d unused = _mm_set1_pd(unusedSlot);
    const __m128d below = _mm_set1_pd(-1);
    // Unused in the last slot's lane, below every next use elsewhere.
    const auto lastSlot = static_cast<std::size_t>(input.slots - 1);
    SlotLanes<Groups> clearLast;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const auto lane = [&](std::size_t index) { return index == lastSlot ? double{unusedSlot} : -1.0; };
        clearLast.pair[pair] = _mm_set_pd(lane(2 * pair + 1), lane(2 * pair));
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
        const __m128d held = _mm_cmpeq_pd(lanes.pair[0], _mm_set1_pd(static_cast<double>(position)));
        const __m128d hit = _mm_unpacklo_pd(held, held);
        const __m128d n = _mm_set1_pd(next);
        const SlotLanes<Groups> old = lanes;
        SlotLanes<Groups> evicted;
        for (std::size_t pair = 0; pair < pairs; ++pair)
            evicted.pair[pair] = _mm_max_pd(old.pair[pair], clearLast.pair[pair]);
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            const __m128d above = _mm_shuffle_pd(old.pair[pair], pair + 1 < pairs ? old.pair[pair + 1] : unused, 1);
            const __m128d beneath = _mm_shuffle_pd(pair > 0 ? evicted.pair[pair - 1] : below, evicted.pair[pair], 1);
            const __m128d afterHit = _mm_min_pd(above, _mm_max_pd(old.pair[pair], n));
            const __m128d afterMiss = _mm_min_pd(evicted.pair[pair], _mm_max_pd(beneath, n));
            lanes.pair[pair] = _mm_or_pd(_mm_and_pd(hit, afterHit), _mm_andnot_pd(hit, afterMiss));
        }
        play.missCount += 1 - (_mm_movemask_pd(hit) & 1);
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
    missCount = play.missCount;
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
