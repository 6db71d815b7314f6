// The play of the requests through few slots; the algorithm is told in
// few_slots.h.
#include "few_slots.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

#include "planner.h"

namespace planner {
namespace {

// The slots are searched in groups of four; a free slot holds unusedSlot,
// which is no position and lies below every next use.
constexpr unsigned slotGroupSize = 4;
constexpr unsigned mostSlotGroups = mostFewSlots / slotGroupSize;
constexpr std::int32_t unusedSlot = -1;
static_assert(mostFewSlots % slotGroupSize == 0);

// Everything the play changes, taken in once and given back once.
struct FewSlotPlay {
    std::int32_t nextUses[mostFewSlots] = {};
    const std::int32_t* distant = nullptr; // the next distant use is *--distant
    std::int64_t misses = 0;
    std::int64_t occupied = 0;   // slots taken, by items never requested again too
    std::int64_t neverAgain = 0; // cached items never requested again
};

// What the play reads: the next uses and the cache's size.
struct FewSlotInput {
    std::size_t itemsRead = 0;
    std::int64_t slots = 0;
    std::int32_t none = 0;
};

unsigned slotHolding(const std::int32_t* nextUses, unsigned count, std::int32_t position)
{
    return static_cast<unsigned>(std::find(nextUses, nextUses + count, position) - nextUses);
}

// The eviction: the slot with the largest next use, which is unique, since
// no two slots hold the same next use.
unsigned farthestSlot(const std::int32_t* nextUses, unsigned count)
{
    return static_cast<unsigned>(std::max_element(nextUses, nextUses + count) - nextUses);
}

// One request, at `position`, whose next use is `next`.
template <unsigned Groups>
void playOne(FewSlotPlay& play, const FewSlotInput& input, std::int32_t position, std::int32_t next)
{
    constexpr unsigned count = Groups * slotGroupSize;
    unsigned slot = slotHolding(play.nextUses, count, position);
    if (slot == count) {
        ++play.misses;
        if (play.occupied < input.slots) {
            ++play.occupied;
        } else if (play.neverAgain > 0) {
            --play.neverAgain;
        } else {
            assert(play.occupied - play.neverAgain == input.slots);
            play.nextUses[farthestSlot(play.nextUses, count)] = unusedSlot;
        }
        slot = slotHolding(play.nextUses, count, unusedSlot);
        assert(slot < count);
    }
    if (next == input.none) {
        play.nextUses[slot] = unusedSlot;
        ++play.neverAgain;
    } else {
        play.nextUses[slot] = next;
    }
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
        playOne<Groups>(play, input, static_cast<std::int32_t>(position), nextUseAt(distances, position, play.distant));
    return play;
}

#if BATCHCOUNTERS_SSE2
template <unsigned Groups>
struct SlotVectors {
    __m128i groups[Groups];
};

template <unsigned Groups>
SlotVectors<Groups> loadSlots(const std::int32_t* nextUses)
{
    SlotVectors<Groups> slots;
    for (unsigned group = 0; group < Groups; ++group)
        slots.groups[group] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nextUses + group * slotGroupSize));
    return slots;
}

template <unsigned Groups>
void storeSlots(const SlotVectors<Groups>& slots, std::int32_t* nextUses)
{
    for (unsigned group = 0; group < Groups; ++group)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(nextUses + group * slotGroupSize), slots.groups[group]);
}

__m128i larger(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

// The slots stay in registers. The usual request, a hit or an eviction
// from full slots with a next use to keep, changes the one slot that holds
// the position or the largest next use, both unique: it is chosen by
// compares, with no branch on which it is. The rest (the first fills,
// items never requested again) are rare, and go through playOne.
template <unsigned Groups, typename Entry>
FewSlotPlay playRequestsSse2(FewSlotPlay play, const Entry* distances, const FewSlotInput& input)
{
    SlotVectors<Groups> slots = loadSlots<Groups>(play.nextUses);
    for (std::size_t position = 0; position < input.itemsRead; ++position) {
        const std::int32_t next = nextUseAt(distances, position, play.distant);
        const __m128i key = _mm_set1_epi32(static_cast<std::int32_t>(position));
        __m128i holding[Groups];
        __m128i anyHolding = _mm_setzero_si128();
        for (unsigned group = 0; group < Groups; ++group) {
            holding[group] = _mm_cmpeq_epi32(slots.groups[group], key);
            anyHolding = _mm_or_si128(anyHolding, holding[group]);
        }
        const bool hit = _mm_movemask_epi8(anyHolding) != 0;
        if (next == input.none || (!hit && play.occupied - play.neverAgain < input.slots)) {
            storeSlots(slots, play.nextUses);
            playOne<Groups>(play, input, static_cast<std::int32_t>(position), next);
            slots = loadSlots<Groups>(play.nextUses);
            continue;
        }
        const __m128i nextLanes = _mm_set1_epi32(next);
        if (!hit) {
            __m128i farthest = slots.groups[0];
            for (unsigned group = 1; group < Groups; ++group)
                farthest = larger(farthest, slots.groups[group]);
            farthest = larger(farthest, _mm_shuffle_epi32(farthest, _MM_SHUFFLE(1, 0, 3, 2)));
            farthest = larger(farthest, _mm_shuffle_epi32(farthest, _MM_SHUFFLE(2, 3, 0, 1)));
            for (unsigned group = 0; group < Groups; ++group)
                holding[group] = _mm_cmpeq_epi32(slots.groups[group], farthest);
        }
        for (unsigned group = 0; group < Groups; ++group)
            slots.groups[group] = _mm_or_si128(_mm_and_si128(holding[group], nextLanes),
                                               _mm_andnot_si128(holding[group], slots.groups[group]));
        play.misses += hit ? 0 : 1;
    }
    storeSlots(slots, play.nextUses);
    return play;
}
#endif

// Sets up the play, runs `playRequests` for the groups that `capacity`
// slots need, and reads the result.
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
    missCount = play.misses;
    const auto itemsRead = static_cast<std::int32_t>(input.itemsRead);
    return itemsRead < requestCount &&
           std::find(std::begin(play.nextUses), std::end(play.nextUses), itemsRead) != std::end(play.nextUses);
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
