// zaroru's sort and count, held to a straight transcription of the exchange
// sort on random lists.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "listcount.h"
#include "fault_host.h"
#include "listcount_reference.h"
#include "listcount_steps.h"
#include "scratch_folder.h"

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

using testing_support::readSortAndCount;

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
            listcount::originalOrder[i] = list[static_cast<std::size_t>(i)];
        listcount::sortEntries();
        listcount::countDisplaced();

        const std::vector<std::string> sorted = reference::exchangeSorted(pool);
        for (std::int32_t i = 1; i <= n; ++i)
            ASSERT_EQ(bytesOf(listcount::sortedEntry(i)), sorted[static_cast<std::size_t>(i - 1)])
                << "round " << round << ", position " << i;
        EXPECT_EQ(listcount::displaced, reference::displacedEntries(pool)) << "round " << round;
    }
}

// A read that ends right behind the CR that ends a long line cut at 25
// bytes: the byte behind the buffer is not the line end's LF. The reads
// are those of a writer that feeds a FIFO in three pieces.
TEST(ListCount, ReadsALongCutLineWhoseReadEndsBehindItsCr)
{
    testing_support::ScratchFolder folder;
    const std::string text = "3\r\n" + std::string(53, 'a') + "\r\n" + std::string(56, 'x') + "\r" + "\nccc\r\n";
    testing_support::writeBytes("zaroru.in", text);
    testing_support::FaultHost host;
    host.varyReads({58, 57, 6});
    readSortAndCount();
    ASSERT_EQ(listcount::entryCount, 3);
    EXPECT_EQ(bytesOf(listcount::originalOrder[3]), "ccc");
    EXPECT_EQ(listcount::displaced, 2);
}

// Whole files, read as zaroru reads them: long lines, lines ended by CR
// alone or LF alone, byte 26 and missing lines, lists longer than a block
// and reads cut short, held to the rules written out over the bytes.
TEST(ListCount, ReadsAndCountsRandomFilesAsTheRulesSay)
{
    testing_support::ScratchFolder folder;
    std::mt19937 random(6);
    const std::vector<std::string> lineEnds = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n", std::string(1, '\x1a')};
    const char alphabet[] = {'a', 'b', 'B', ' ', '\t', '\0', '\x80', '\xff'};
    for (int round = 0; round < 300; ++round) {
        // A few lists are longer than a read block, and from round 200 on
        // the tables of a long list are in their room in large pages.
        const std::size_t lines = round % 100 == 0 ? (round == 200 ? 9000 : 4500) + random() % 500 : random() % 120;
        std::string text = std::to_string(random() % 8 == 0 ? lines + random() % 5 : lines);
        text.append(random() % 4 == 0 ? "  words\r\n" : "\r\n");
        for (std::size_t i = 0; i < lines; ++i) {
            // Every fifth list draws from all byte values, so that no byte
            // can pass for CR or 26 where a fast path tests many at once.
            for (std::size_t length = random() % 32; length > 0; --length)
                text.push_back(round % 5 == 2 ? static_cast<char>(random() % 256)
                                              : alphabet[random() % sizeof alphabet]);
            text.append(lineEnds[random() % (round % 4 == 0 ? lineEnds.size() : 3)]);
        }
        testing_support::writeBytes("zaroru.in", text);
        // Some files come in reads of a few hundred bytes, others in a mix
        // of tiny reads and reads around the fast paths' widths, so that
        // lines meet the end of what is buffered at every place.
        testing_support::FaultHost host;
        if (round % 3 == 1)
            host.limitReads(static_cast<std::int32_t>(60 + random() % 300));
        if (round % 3 == 2) {
            std::vector<std::int32_t> sizes;
            sizes.reserve(16);
            for (int i = 0; i < 16; ++i)
                sizes.push_back(static_cast<std::int32_t>(random() % 2 == 0 ? 1 + random() % 7 : 14 + random() % 70));
            host.varyReads(sizes);
        }
        readSortAndCount();

        const std::optional<std::vector<std::string>> entries = reference::entriesOf(text);
        ASSERT_TRUE(entries.has_value());
        ASSERT_EQ(listcount::entryCount, static_cast<std::int16_t>(entries->size())) << "round " << round;
        for (std::size_t i = 0; i < entries->size(); ++i)
            ASSERT_EQ(bytesOf(listcount::originalOrder[i + 1]), (*entries)[i]) << "round " << round << ", entry " << i;
        EXPECT_EQ(listcount::displaced, reference::displacedEntries(*entries)) << "round " << round;
    }
}

} // namespace
