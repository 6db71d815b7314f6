// Converting a gathered number field: an optional sign, then decimal digits
// or "$" and hexadecimal digits, to a signed 32-bit value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textfiles::detail {

constexpr std::size_t maxNumberFieldLength = 32;

// False if the field is not a number of that form or lies outside 32 bits.
bool convertNumberField(const std::uint8_t* field, std::size_t length, std::int32_t& value);

} // namespace textfiles::detail
