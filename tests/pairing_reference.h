// A straight transcription of dadora's walk over the file's bytes: the count,
// the rest of its line skipped, then one character for each of the 2N
// steps, with the product kept in 64 bits. It reads by the reading rules
// written out in text_rules_reference.h, not through the file layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "text_rules_reference.h"

namespace reference {

// The product for a dadora.in holding `bytes`; nothing if its count is not
// a number.
inline std::optional<std::int64_t> pairingProduct(const std::string& bytes)
{
    TextRules input(bytes);
    const std::optional<std::int32_t> pairCount = input.number();
    if (!pairCount)
        return std::nullopt;
    input.endLine();
    std::int64_t product = 1;
    std::int64_t openCount = 0;
    for (std::int64_t index = 1; index <= std::int64_t{*pairCount} * 2; ++index) {
        if (input.character() == '>') {
            ++openCount;
        } else {
            product = product * openCount % 10007;
            --openCount;
        }
    }
    return product;
}

} // namespace reference
