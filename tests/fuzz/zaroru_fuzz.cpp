// zaroru's reading, sort and count on arbitrary input files, held to the
// exchange sort. Files whose count is not a number would stop the program;
// they are left to the whole-program cases.
#include "fuzz_support.h"
#include "listcount.h"
#include "listcount_reference.h"

namespace {

// The exchange sort takes n^2 / 2 comparisons.
constexpr std::int32_t referenceEntryLimit = 800;

listcount::EntryText sortedByExchange[listcount::maxEntries + 1];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_support::writeInput("zaroru.in", data, size);
    std::int32_t count = 0;
    if (!fuzz_support::firstFieldIsANumber("zaroru.in", count))
        return 0;
    textfiles::assignFile(listcount::input, "zaroru.in");
    textfiles::openForReading(listcount::input);
    listcount::readList();
    textfiles::closeFile(listcount::input);
    listcount::sortEntries();
    listcount::countDisplaced();

    const std::int32_t n = listcount::entryCount;
    if (n > referenceEntryLimit)
        return 0;
    std::int16_t displaced = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        sortedByExchange[i] = listcount::originalOrder[i];
    reference::exchangeSort(sortedByExchange, n);
    for (std::int32_t i = 1; i <= n; ++i) {
        if (textfiles::compareBoundedStrings(sortedByExchange[i], listcount::sortedEntry(i)) != 0)
            fuzz_support::mismatch("sorted table differs from the exchange sort");
        displaced += textfiles::compareBoundedStrings(sortedByExchange[i], listcount::originalOrder[i]) != 0;
    }
    if (displaced != listcount::displaced)
        fuzz_support::mismatch("displaced count differs");
    return 0;
}
