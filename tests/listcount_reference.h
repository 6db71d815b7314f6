// A straight transcription of zaroru's exchange sort.
#pragma once

#include <cstdint>

#include "listcount.h"

namespace reference {

// For i from 1 to n-1 and j from i+1 to n, exchanges entries i and j
// through a go-between when i's is the greater.
inline void exchangeSort(listcount::EntryText* list, std::int32_t n)
{
    for (std::int32_t i = 1; i <= n - 1; ++i)
        for (std::int32_t j = i + 1; j <= n; ++j)
            if (textfiles::compareBoundedStrings(list[i], list[j]) > 0) {
                const listcount::EntryText between = textfiles::storeBoundedString<25>(list[i]);
                list[i] = textfiles::storeBoundedString<25>(list[j]);
                list[j] = textfiles::storeBoundedString<25>(between);
            }
}

} // namespace reference
