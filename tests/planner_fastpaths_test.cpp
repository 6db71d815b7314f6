// rudeziv's fast paths held to their plain definitions, each form the build
// has from the table beside the pair (fastpaths.h): the byte classes of the
// bulk reader for every byte value at every offset of a window, the value
// of the digits ending at a byte for every digit count, the leading digits
// of a word for every byte at every place, the bucket probe of the hash
// table of previous requests on random buckets, the few tracks' plays on
// random requests and the masks of requests that may take a track.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>

#include "bucket_probe.h"
#include "bulk_reader_emulated.h"
#include "byte_classes.h"
#include "few_tracks.h"
#include "fit_masks.h"
#include "planner_steps.h"

namespace {

using namespace planner;
using testing_support::Items;
using testing_support::linearScanMisses;
using testing_support::randomItems;

// The forms of the byte classes that run here, the AVX2 one against
// SIMDe's portable intrinsics among them on every machine.
std::vector<fastpaths::NamedForm<ClassifyForm>> classifyFormsHere()
{
    std::vector<fastpaths::NamedForm<ClassifyForm>> forms = {{"emulated Avx2", classifyAvx2Emulated}};
    for (const auto& form : classifyForms())
        if (form.runsHere)
            forms.push_back(form);
    return forms;
}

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
                for (const auto& form : classifyFormsHere())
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
            const std::uint64_t expected = valueOfDigitsEndingAtPlain(end, count);
            for (const auto& form : valueOfDigitsEndingAtForms())
                ASSERT_EQ(form.form(end, count), expected) << form.name << ": " << count << " digits";
        }
    }
}

// Every byte value at every place of a word of digits (and of a word of
// other bytes), and every count of digits in front of it.
TEST(PlannerLeadingDigits, AreThePlainCountForEveryByteAtEveryPlace)
{
    for (const std::uint64_t background : {0x3030303030303030ULL, 0x2020202020202020ULL}) {
        for (unsigned value = 0; value < 256; ++value) {
            for (unsigned place = 0; place < digitWordBytes; ++place) {
                const std::uint64_t word = (background & ~(std::uint64_t{0xFF} << (8 * place))) | std::uint64_t{value}
                                                                                                      << (8 * place);
                const unsigned expected = leadingDigitsPlain(word);
                for (const auto& form : leadingDigitsForms())
                    ASSERT_EQ(form.form(word), expected) << form.name << ": byte " << value << " at " << place;
            }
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
        for (const auto& form : firstHoldingOrFreeForms())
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

// The plain play of few tracks against the linear scan, and each other form
// against the plain one, batch by batch: the same hits and the same ends
// after every batch.
TEST(PlannerFewTracks, EveryPlayIsThePlainPlay)
{
    std::mt19937 random(99);
    for (unsigned tracks = 0; tracks <= planner::mostFewTracks; ++tracks) {
        for (int round = 0; round < 6; ++round) {
            const Items items = randomItems(random, 2000, tracks + 2 + random() % 300, round % 3);
            std::int64_t repeats = 0;
            const Items fits = fitsOf(items, repeats);
            planner::FewTrackEnds plain;
            planner::startFewTracks(plain, tracks);
            std::int64_t plainHits = 0;
            const auto forms = playFewTracksForms();
            std::vector<planner::FewTrackEnds> ends(forms.size());
            std::vector<std::int64_t> hits(forms.size());
            for (planner::FewTrackEnds& end : ends)
                planner::startFewTracks(end, tracks);
            for (std::uint32_t from = 0; from < items.size(); from += 250) {
                plainHits += planner::playFewTracksPlain(plain, fits.data() + from, 250, from);
                for (std::size_t form = 0; form < forms.size(); ++form) {
                    hits[form] += forms[form].form(ends[form], fits.data() + from, 250, from);
                    ASSERT_TRUE(std::equal(ends[form].ends, ends[form].ends + planner::mostFewTracks, plain.ends))
                        << forms[form].name << ", " << tracks << " tracks, round " << round << ", from " << from;
                    ASSERT_EQ(hits[form], plainHits)
                        << forms[form].name << ", " << tracks << " tracks, round " << round << ", from " << from;
                }
            }
            const auto length = static_cast<std::int32_t>(items.size());
            EXPECT_EQ(length - plainHits - repeats,
                      linearScanMisses(length, static_cast<std::int32_t>(tracks + 1), items))
                << tracks << " tracks, round " << round;
        }
    }
}

// The mask of the requests that reach a least end: every count up to a
// whole mask, the least end at the edges of the fits and of their range,
// fits equal to it, one below and one above.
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
                const std::uint64_t expected = planner::fitMaskPlain(fits.data(), count, least);
                for (const auto& form : fitMaskForms())
                    ASSERT_EQ(form.form(fits.data(), count, least), expected)
                        << form.name << ": " << least << ", " << count;
            }
        }
    }
}

// The plain mask is bit i for each fits[i] at least `least`, and no other.
TEST(PlannerFitMasks, ThePlainMaskHasABitForEachFitThatReaches)
{
    const std::int32_t fits[] = {0, 5, 4, 6, INT32_MAX, -3, 5};
    EXPECT_EQ(planner::fitMaskPlain(fits, std::size(fits), 5), 0b1011010U);
    EXPECT_EQ(planner::fitMaskPlain(fits, 3, 5), 0b010U);
    EXPECT_EQ(planner::fitMaskPlain(fits, 0, 1), 0U);
}

} // namespace
