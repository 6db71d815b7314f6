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

#include "bucket_probe.h"
#include "byte_classes.h"

namespace {

using namespace planner;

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

using ProbeForm = unsigned (*)(const LatestPositions&, std::int32_t);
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
        LatestPositions bucket{};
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

} // namespace
