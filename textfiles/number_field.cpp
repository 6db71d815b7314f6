#include "number_field.h"

#include <algorithm>
#include <cassert>

namespace textfiles::detail {

namespace {

constexpr std::uint64_t largestMagnitude = std::uint64_t{1} << 31; // of -2^31

int hexDigitValue(std::uint8_t byte)
{
    if (byte >= '0' && byte <= '9')
        return byte - '0';
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    return -1;
}

// Hexadecimal digits form the 32 bits read as two's complement; a sign
// negates them modulo 2^32.
bool convertHexadecimal(const std::uint8_t* digits, std::size_t count, bool negative, std::int32_t& value)
{
    if (count == 0)
        return false;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexDigitValue(digits[i]);
        if (digit < 0 || (bits >> 28) != 0) // not a digit, or a one bit would be shifted out
            return false;
        bits = bits << 4 | static_cast<std::uint32_t>(digit);
    }
    if (negative)
        bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool convertDecimal(const std::uint8_t* digits, std::size_t count, bool negative, std::int32_t& value)
{
    if (count == 0)
        return false;
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        // Saturates above every valid magnitude: a field holds at most 32
        // digits, far beyond 64 bits.
        magnitude = std::min(magnitude * 10 + (digits[i] - '0'), largestMagnitude + 1);
    }
    if (magnitude > (negative ? largestMagnitude : largestMagnitude - 1))
        return false;
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? -signedMagnitude : signedMagnitude);
    return true;
}

} // namespace

bool convertNumberField(const std::uint8_t* field, std::size_t length, std::int32_t& value)
{
    assert(length <= maxNumberFieldLength);
    std::size_t at = 0;
    const bool negative = length > 0 && field[0] == '-';
    if (length > 0 && (negative || field[0] == '+'))
        ++at;
    if (at < length && field[at] == '$')
        return convertHexadecimal(field + at + 1, length - at - 1, negative, value);
    return convertDecimal(field + at, length - at, negative, value);
}

} // namespace textfiles::detail
