// zaroru's sort and count, held to a straight transcription of the exchange
// sort on random lists.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "listcount.h"
#include "listcount_reference.h"

namespace {

using listcount::EntryText;

EntryText entryOf(const std::string& bytes)
{
    EntryText entry;
    entry.length = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), entry.bytes);
    return entry;
}

std::string bytesOf(const EntryText& entry) { return std::string(entry.bytes, entry.bytes + entry.length); }

TEST(ListCount, MatchesTheExchangeSortOnRandomLists)
{
    std::mt19937 random(5);
    const char alphabet[] = {'a', 'b', 'c', 'A', 'Z', ' ', '\0', '\x80', '\xe9', '\xff'};
    for (int round = 0; round < 400; ++round) {
        const auto n = static_cast<std::int32_t>(random() % 250);
        std::vector<std::string> pool;
        std::vector<EntryText> list(1); // position 0 is unused
        for (std::int32_t i = 0; i < n; ++i) {
            std::string text;
            const unsigned kind = random() % 4;
            if (kind == 0 && !pool.empty()) { // a duplicate
                text = pool[random() % pool.size()];
            } else if (kind == 1 && !pool.empty()) { // a prefix or an extension of an earlier entry
                text = pool[random() % pool.size()];
                if (random() % 2 == 0)
                    text.resize(random() % (text.size() + 1));
                else
                    text += alphabet[random() % 10];
                text.resize(std::min<std::size_t>(text.size(), 25));
            } else {
                const std::size_t length = random() % (round % 2 == 0 ? 4 : 26);
                for (std::size_t k = 0; k < length; ++k)
                    text += alphabet[random() % (round % 3 == 0 ? 3 : 10)];
            }
            pool.push_back(text);
            list.push_back(entryOf(text));
        }

        listcount::entryCount = static_cast<std::int16_t>(n);
        for (std::int32_t i = 1; i <= n; ++i)
            listcount::originalOrder[i] = list[i];
        listcount::sortEntries();
        listcount::countDisplaced();

        reference::exchangeSort(list.data(), n);
        std::int16_t displaced = 0;
        for (std::int32_t i = 1; i <= n; ++i) {
            ASSERT_EQ(bytesOf(listcount::sortedEntry(i)), bytesOf(list[i])) << "round " << round << ", position " << i;
            displaced += textfiles::compareBoundedStrings(list[i], listcount::originalOrder[i]) != 0;
        }
        EXPECT_EQ(listcount::displaced, displaced) << "round " << round;
    }
}

} // namespace
