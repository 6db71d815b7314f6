// The line-stop search held to its plain definition: both forms of
// lineStopBits (the SSE2 one where the build has it) and lineStopWithin
// give exactly the bytes for which isLineStop holds, for every byte value
// at every offset, and every length up to a few stretches.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "textfiles/textfiles.h"

namespace {

using namespace textfiles::detail;

template <std::size_t Bytes>
void expectEveryByteAtEveryOffset(std::uint8_t background)
{
    std::array<std::uint8_t, Bytes> bytes{};
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t offset = 0; offset < Bytes; ++offset) {
            bytes.fill(background);
            bytes[offset] = static_cast<std::uint8_t>(value);
            const std::uint64_t expected = lineStopBitsPlain<Bytes>(bytes.data());
            for (const auto& form : lineStopBitsForms<Bytes>())
                ASSERT_EQ(form.form(bytes.data()), expected) << form.name << ", " << Bytes << " bytes, byte " << value
                                                             << " at " << offset << " among " << unsigned{background};
        }
    }
}

TEST(LineStopSearch, StopBitsAreThePlainRuleForEveryByteAtEveryOffset)
{
    // On a background without stops, of CR, and of 26: a stop found, one
    // added, one taken away.
    for (const std::uint8_t background : {std::uint8_t{'a'}, carriageReturn, textfiles::endOfText}) {
        expectEveryByteAtEveryOffset<16>(background);
        expectEveryByteAtEveryOffset<32>(background);
        expectEveryByteAtEveryOffset<64>(background);
    }
}

TEST(LineStopSearch, WithinAStretchIsThePlainRuleForEveryLength)
{
    constexpr std::size_t longest = 3 * stopBlock + 17;
    // A byte `value` at `offset` in a stretch of filler; searched over every
    // length that ends before it, at it and behind it.
    std::vector<std::uint8_t> bytes(longest);
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t offset = 0; offset < longest; ++offset) {
            std::fill(bytes.begin(), bytes.end(), std::uint8_t{'x'});
            bytes[offset] = static_cast<std::uint8_t>(value);
            for (const std::size_t count : {offset, offset + 1, longest})
                ASSERT_EQ(lineStopWithin(bytes.data(), count), lineStopPlain(bytes.data(), count))
                    << "byte " << value << " at " << offset << ", length " << count;
        }
    }
    // Every length, with the two stops at every offset.
    for (const std::uint8_t stop : {carriageReturn, textfiles::endOfText})
        for (std::size_t offset = 0; offset < longest; ++offset) {
            std::fill(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
            bytes[offset] = stop;
            for (std::size_t count = 0; count <= longest; ++count)
                ASSERT_EQ(lineStopWithin(bytes.data(), count), std::min(offset, count))
                    << "stop " << unsigned{stop} << " at " << offset << ", length " << count;
        }
}

} // namespace
