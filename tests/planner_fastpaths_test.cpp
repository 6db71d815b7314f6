// rudeziv's fast paths held to their plain definitions: the byte classes of
// the bulk reader for every byte value at every offset of a window, the
// value of the digits ending at a byte for every digit count, and the
// bucket probe of the latest-position table on random buckets. Each form
// is tested (the SSE2 one where the build has it), and so is the one the
// build chose.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>

#include "bucket_probe.h"
#include "byte_classes.h"
#include "few_tracks.h"
#include "fit_masks.h"
#include "planner_steps.h"

namespace {

using namespace planner;
using testing_support::Items;
using testing_support::linearScanMisses;
using testing_support::randomItems;

template <typename Form>
struct NamedForm {
    const char* name;
    Form form;
};

using ClassifyForm = ByteClasses (*)(const unsigned char*);
constexpr NamedForm<ClassifyForm> classifyForms[] = {
    {"portable", classifyPortable},
#if BATCHCOUNTERS_SSE2
    {"SSE2", classifySse2},
#endif
    {"chosen", classify},
};

using DigitsForm = std::uint64_t (*)(const unsigned char*, unsigned);
constexpr NamedForm<DigitsForm> digitsForms[] = {
    {"portable", valueOfDigitsEndingAtPortable},
#if BATCHCOUNTERS_SSE2
    {"SSE2", valueOfDigitsEndingAtSse2},
#endif
    {"chosen", valueOfDigitsEndingAt},
};

using ProbeForm = unsigned (*)(const PositionBucket&, std::int32_t);
constexpr NamedForm<ProbeForm> probeForms[] = {
    {"portable", firstHoldingOrFreePortable},
#if BATCHCOUNTERS_SSE2
    {"SSE2", firstHoldingOrFreeSse2},
#endif
    {"chosen", firstHoldingOrFree},
};

TEST(PlannerByteClasses, WhiteSpaceIsTheSixBytes)
{
    const std::string expected("\t\n\v\f\r ", 6);
    for (unsigned byte = 0; byte < 256; ++byte)
        EXPECT_EQ(whiteSpaceBytes[byte], expected.find(static_cast<char>(byte)) != std::string::npos) << byte;
}

TEST(PlannerByteClasses, AreThePlainRuleForEveryByteAtEveryOffset)
{
    std::array<unsigned char, classWindowBytes> window{};
    for (const int background : {int{'7'}, int{' '}, int{'x'}, 0xFF}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (std::size_t offset = 0; offset < classWindowBytes; ++offset) {
                window.fill(static_cast<unsigned char>(background));
                window[offset] = static_cast<unsigned char>(value);
                const ByteClasses expected = classifyPlain(window.data());
                for (const auto& form : classifyForms)
                    ASSERT_EQ(form.form(window.data()), expected)
                        << form.name << ": byte " << value << " at " << offset << " among " << background;
            }
        }
    }
}

TEST(PlannerDigitValues, AreThePlainValueForEveryDigitCount)
{
    std::mt19937 random(21);
    // The forms may load sixteen bytes in front of the end and eight past it.
    std::array<unsigned char, 2 * wholeDigitsBytes + digitWordBytes> text{};
    const unsigned char* const end = text.data() + 2 * wholeDigitsBytes;
    for (unsigned count = 0; count <= wholeDigitsBytes; ++count) {
        for (int round = 0; round < 200; ++round) {
            for (auto& byte : text)
                byte = static_cast<unsigned char>(random() % 2 == 0 ? '0' + random() % 10 : random() % 256);
            for (unsigned digit = 1; digit <= count; ++digit)
                text[2 * wholeDigitsBytes - digit] = static_cast<unsigned char>('0' + (round < 10 ? 9 : random() % 10));
            const std::uint64_t expected = valueOfDigitsPlain(end, count);
            for (const auto& form : digitsForms)
                ASSERT_EQ(form.form(end, count), expected) << form.name << ": " << count << " digits";
        }
    }
}

TEST(PlannerBucketProbe, FindsTheSameEntryInRandomBuckets)
{
    std::mt19937 random(8);
    for (int round = 0; round < 20000; ++round) {
        PositionBucket bucket{};
        // Entries fill in order, with items from a small range so that the
        // item looked for is often there; item 0 may be held too.
        const unsigned filled = static_cast<unsigned>(random() % (bucketSize + 1));
        for (unsigned entry = 0; entry < filled; ++entry) {
            bucket.items[entry] = static_cast<std::int32_t>(random() % 12) - 2;
            bucket.positionsPlusOne[entry] = 1 + static_cast<std::uint32_t>(random() % 1000);
        }
        const auto item = static_cast<std::int32_t>(random() % 12) - 2;
        const unsigned expected = firstHoldingOrFreePlain(bucket, item);
        for (const auto& form : probeForms)
            ASSERT_EQ(form.form(bucket, item), expected)
                << form.name << ": item " << item << ", " << filled << " filled";
    }
}

// What buildNextUse makes of `items`, found here with a map: each request's
// previous position plus one, or 0 for a first request or a repeat of the
// one just before; `repeats` counts those.
Items fitsOf(const Items& items, std::int64_t& repeats)
{
    std::unordered_map<std::int32_t, std::int32_t> latest;
    Items fits(items.size());
    repeats = 0;
    for (std::size_t at = 0; at < items.size(); ++at) {
        const auto found = latest.find(items[at]);
        const bool repeat = at > 0 && items[at - 1] == items[at];
        repeats += repeat ? 1 : 0;
        fits[at] = found == latest.end() || repeat ? 0 : found->second + 1;
        latest[items[at]] = static_cast<std::int32_t>(at);
    }
    return fits;
}

// The few tracks' SSE2 play against the portable one, batch by batch: the
// same hits and the same ends after every batch; and the portable play
// against the linear scan.
TEST(PlannerFewTracks, TheSse2PlayIsThePortablePlay)
{
    std::mt19937 random(99);
    for (unsigned tracks = 0; tracks <= planner::mostFewTracks; ++tracks) {
        for (int round = 0; round < 6; ++round) {
            const Items items = randomItems(random, 2000, tracks + 2 + random() % 300, round % 3);
            std::int64_t repeats = 0;
            const Items fits = fitsOf(items, repeats);
            planner::FewTrackEnds portable;
            planner::startFewTracks(portable, tracks);
            std::int64_t portableHits = 0;
#if BATCHCOUNTERS_SSE2
            planner::FewTrackEnds sse2;
            planner::startFewTracks(sse2, tracks);
            std::int64_t sse2Hits = 0;
#endif
            for (std::uint32_t from = 0; from < items.size(); from += 250) {
                portableHits += planner::playFewTracksPortable(portable, fits.data() + from, 250, from);
#if BATCHCOUNTERS_SSE2
                sse2Hits += planner::playFewTracksSse2(sse2, fits.data() + from, 250, from);
                ASSERT_TRUE(std::equal(sse2.ends, sse2.ends + planner::mostFewTracks, portable.ends))
                    << tracks << " tracks, round " << round << ", from " << from;
                ASSERT_EQ(sse2Hits, portableHits) << tracks << " tracks, round " << round << ", from " << from;
#endif
            }
            const auto length = static_cast<std::int32_t>(items.size());
            EXPECT_EQ(length - portableHits - repeats,
                      linearScanMisses(length, static_cast<std::int32_t>(tracks + 1), items))
                << tracks << " tracks, round " << round;
        }
    }
}

// The mask of the requests that reach a least end, SSE2 against portable:
// every count up to a whole mask, the least end at the edges of the fits
// and of their range, fits equal to it, one below and one above.
TEST(PlannerFitMasks, AreThePlainMaskForEveryCountAndEdge)
{
    std::mt19937 random(17);
    for (const std::int32_t least : {1, 2, 999, 1000, 1001, INT32_MAX - 1, INT32_MAX}) {
        for (int round = 0; round < 20; ++round) {
            Items fits(planner::maskRequests);
            for (std::int32_t& fit : fits) {
                const std::int32_t edges[] = {0, 1, least - 1, least, least + (least < INT32_MAX ? 1 : 0), INT32_MAX};
                fit = random() % 2 == 0 ? edges[random() % std::size(edges)] : static_cast<std::int32_t>(random() >> 1);
            }
            for (std::size_t count = 0; count <= planner::maskRequests; ++count) {
                std::uint64_t expected = 0;
                for (std::size_t at = 0; at < count; ++at)
                    expected |= fits[at] >= least ? std::uint64_t{1} << at : 0;
                ASSERT_EQ(planner::fitMaskPortable(fits.data(), count, least), expected) << least << ", " << count;
#if BATCHCOUNTERS_SSE2
                ASSERT_EQ(planner::fitMaskSse2(fits.data(), count, least), expected) << least << ", " << count;
#endif
            }
        }
    }
}

} // namespace
