/*
 * Orders two byte runs by the first byte in which they differ, or by length when one run begins
 * the other.
 */
#include "textfiles/textfiles.h"

namespace textfiles::detail {

std::strong_ordering compareBytes(const std::uint8_t* left, std::size_t leftLength, const std::uint8_t* right,
                                  std::size_t rightLength)
{
    const std::size_t common = std::min(leftLength, rightLength);
    // memcmp compares bytes as unsigned char.
    const int order = common == 0 ? 0 : std::memcmp(left, right, common);
    if (order != 0)
        return order < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    // Reached when all common bytes agree, so "ab" comes before "abc" because 2 < 3.
    return leftLength <=> rightLength;
}

} // namespace textfiles::detail
