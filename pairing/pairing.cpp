#include "pairing.h"

#include <span>

#include "textfiles/textfiles.h"

namespace pairing {

using textfiles::GuardPoint;

std::int32_t product = 0;

namespace {

constexpr std::int64_t modulus = 10007;
constexpr std::uint8_t opening = '>';

// Each place that checks for a failure, as the report names it.
constexpr GuardPoint inputOpened{0x0001, 0x0021};
constexpr GuardPoint countRead{0x0001, 0x003E};
constexpr GuardPoint characterRead{0x0001, 0x0075};
constexpr GuardPoint inputClosed{0x0001, 0x00A8};
constexpr GuardPoint outputOpened{0x0001, 0x00D3};
constexpr GuardPoint productWritten{0x0001, 0x00F2};
constexpr GuardPoint outputClosed{0x0001, 0x0109};

// The walk so far. The product is kept as four partial products that take
// the characters in turn, so that consecutive characters do not wait on each
// other's multiplication; modulo 10007 the order of the factors does not
// matter. Each character is handled without a branch, since ">" and the
// others alternate unpredictably in a typical run.
struct Walk {
    static constexpr std::size_t laneCount = 4;
    // A partial product below the modulus times three factors (each below
    // 10007 + 129, see take) stays within 64 bits, so it is reduced only
    // after every third factor.
    static constexpr std::size_t factorsPerReduction = 3;
    static constexpr std::size_t groupLength = laneCount * factorsPerReduction;

    std::uint64_t lanes[laneCount] = {1, 1, 1, 1};
    std::int64_t openCount = 0;

    void take(std::span<const std::uint8_t> characters)
    {
        // The factor for a character is openCount mod 10007, counted on from
        // one remainder taken here: within the characters it moves by less
        // than their number, so factors stay below 10007 + 129 and three of
        // them keep a partial product within 64 bits. Going down, a
        // remainder can only pass below 0 through a factor of 0, which has
        // made one lane 0 for good; from then on any factor will do.
        const auto startRemainder = static_cast<std::int32_t>((openCount % modulus + modulus) % modulus);
        std::int32_t moved = 0;
        // The selection is a mask, not a condition, so that no compiler turns
        // it into a branch.
        const auto factorFor = [&](std::uint8_t character) {
            const std::uint64_t opens = character == opening;      // 0 or 1
            const std::int32_t remainder = startRemainder + moved; // negative only past a factor of 0
            moved += 2 * static_cast<std::int32_t>(opens) - 1;
            return (static_cast<std::uint64_t>(remainder) & (opens - 1)) | opens; // 1 for ">", else the remainder
        };
        std::uint64_t lane0 = lanes[0];
        std::uint64_t lane1 = lanes[1];
        std::uint64_t lane2 = lanes[2];
        std::uint64_t lane3 = lanes[3];
        const std::uint8_t* next = characters.data();
        const std::uint8_t* const end = next + characters.size();
        for (; end - next >= static_cast<std::ptrdiff_t>(groupLength); next += groupLength) {
            for (std::size_t round = 0; round < factorsPerReduction; ++round) {
                lane0 *= factorFor(next[laneCount * round]);
                lane1 *= factorFor(next[laneCount * round + 1]);
                lane2 *= factorFor(next[laneCount * round + 2]);
                lane3 *= factorFor(next[laneCount * round + 3]);
            }
            lane0 %= modulus;
            lane1 %= modulus;
            lane2 %= modulus;
            lane3 %= modulus;
        }
        // Fewer than a group are left: each lane takes at most as many
        // factors as between two reductions.
        std::uint64_t rest[laneCount] = {1, 1, 1, 1};
        for (std::size_t k = 0; next != end; ++next, ++k)
            rest[k % laneCount] *= factorFor(*next);
        lanes[0] = lane0 * rest[0] % modulus;
        lanes[1] = lane1 * rest[1] % modulus;
        lanes[2] = lane2 * rest[2] % modulus;
        lanes[3] = lane3 * rest[3] % modulus;
        openCount += moved;
    }

    std::int64_t product() const
    {
        std::uint64_t result = 1;
        for (const std::uint64_t lane : lanes)
            result = result * lane % modulus;
        return static_cast<std::int64_t>(result);
    }
};

// The product after `remaining` more characters that are all not ">", as
// at the end of the file: it is multiplied by openCount, openCount - 1, and
// so on. Once a factor is 0 the product stays 0, and among 10007
// consecutive positive factors one is a multiple of the modulus.
std::int64_t multiplyByFallingFactors(std::int64_t current, std::int64_t openCount, std::int64_t remaining)
{
    if (current == 0 || remaining > openCount || remaining >= modulus)
        return 0;
    for (std::int64_t factor = openCount; factor > openCount - remaining; --factor)
        current = current * factor % modulus;
    return current;
}

} // namespace

void readSequence()
{
    textfiles::TextFile input;
    textfiles::assignFile(input, "dadora.in");
    textfiles::openForReading(input);
    textfiles::verifyIo(inputOpened);
    const std::int32_t pairCount = textfiles::readLongInteger(input);
    textfiles::endReadLine(input);
    textfiles::verifyIo(countRead);

    // 64 bits throughout: 2N characters for any 32-bit N, and a product that
    // never wraps (it stays below the modulus, and openCount below 2^33).
    Walk walk;
    const std::int64_t limit = std::int64_t{pairCount} * 2;
    std::int64_t read = 0;
    std::int64_t current = 1;
    for (;;) {
        if (read >= limit) {
            current = walk.product();
            break;
        }
        if (textfiles::endOfFileReached(input)) {
            current = multiplyByFallingFactors(walk.product(), walk.openCount, limit - read);
            break;
        }
        // The characters already in the buffer go in one sweep; each of them
        // is a readChar that cannot fail.
        std::span<const std::uint8_t> characters =
            textfiles::takeBufferedBytes(input, static_cast<std::size_t>(limit - read));
        std::uint8_t character = 0;
        if (characters.empty()) {
            character = textfiles::readChar(input);
            characters = {&character, 1};
        }
        textfiles::verifyIo(characterRead);
        walk.take(characters);
        read += static_cast<std::int64_t>(characters.size());
    }
    product = static_cast<std::int32_t>(current);

    textfiles::closeFile(input);
    textfiles::verifyIo(inputClosed);
}

void writeProduct()
{
    textfiles::TextFile output;
    textfiles::assignFile(output, "dadora.out");
    textfiles::openForWriting(output);
    textfiles::verifyIo(outputOpened);
    textfiles::writeInteger(output, product, 0);
    textfiles::endWriteLine(output);
    textfiles::verifyIo(productWritten);
    textfiles::closeFile(output);
    textfiles::verifyIo(outputClosed);
}

} // namespace pairing
