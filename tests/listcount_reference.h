// A straight transcription of zaroru over the file's bytes: the count as its
// low 16 bits, each entry its line cut after 25 bytes, the exchange sort, and
// the count of positions that changed. It reads by the reading rules
// written out in text_rules_reference.h and orders the entries by its own
// comparison, sharing nothing with the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text_rules_reference.h"

namespace reference {

// Orders by the bytes as values 0 to 255, then by length.
inline bool entryGreater(const std::string& left, const std::string& right)
{
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t k = 0; k < common; ++k)
        if (left[k] != right[k])
            return static_cast<unsigned char>(left[k]) > static_cast<unsigned char>(right[k]);
    return left.size() > right.size();
}

// For i from the first to the last but one and j behind it, exchanges
// entries i and j when i's is the greater.
inline std::vector<std::string> exchangeSorted(std::vector<std::string> list)
{
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (entryGreater(list[i], list[j]))
                std::swap(list[i], list[j]);
    return list;
}

inline std::int32_t displacedEntries(const std::vector<std::string>& list)
{
    const std::vector<std::string> sorted = exchangeSorted(list);
    std::int32_t displaced = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        displaced += sorted[i] != list[i] ? 1 : 0;
    return displaced;
}

// The entries of a zaroru.in holding `bytes`, in input order; nothing if
// its count is not a number.
inline std::optional<std::vector<std::string>> entriesOf(const std::string& bytes)
{
    constexpr std::size_t entryCapacity = 25;
    TextRules input(bytes);
    const std::optional<std::int32_t> count = input.number();
    if (!count)
        return std::nullopt;
    const auto entryCount = static_cast<std::int16_t>(static_cast<std::uint16_t>(*count));
    input.endLine();
    std::vector<std::string> entries;
    for (std::int32_t i = 1; i <= entryCount; ++i) {
        entries.push_back(input.line(entryCapacity));
        input.endLine();
    }
    return entries;
}

} // namespace reference
