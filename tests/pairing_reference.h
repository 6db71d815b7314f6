// A straight transcription of dadora's walk: one readChar for each of the
// 2N characters, with the product kept in 64 bits.
#pragma once

#include <cstdint>

#include "textfiles/textfiles.h"

namespace reference {

// Reads "dadora.in" from the current folder; the count must be a number.
inline std::int64_t walkEveryCharacter()
{
    using namespace textfiles;
    TextFile input;
    assignFile(input, "dadora.in");
    openForReading(input);
    const std::int32_t pairCount = readLongInteger(input);
    endReadLine(input);
    std::int64_t product = 1;
    std::int64_t openCount = 0;
    for (std::int64_t index = 1; index <= std::int64_t{pairCount} * 2; ++index) {
        if (readChar(input) == '>') {
            ++openCount;
        } else {
            product = product * openCount % 10007;
            --openCount;
        }
    }
    closeFile(input);
    return product;
}

} // namespace reference
