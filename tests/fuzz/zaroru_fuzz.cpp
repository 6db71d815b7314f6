// zaroru's reading, sort and count on arbitrary input files, held to the
// exchange sort. Files whose count is not a number would stop the program;
// they are left to the whole-program cases.
//
// Input: the read sizes (fuzz_support::takeReadSizes), then the file.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fault_host.h"
#include "fuzz_support.h"
#include "listcount.h"
#include "listcount_reference.h"
#include "listcount_steps.h"

namespace {

// The exchange sort takes n^2 / 2 comparisons.
constexpr std::int32_t referenceEntryLimit = 800;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testing_support::FaultHost host;
    host.varyReads(fuzz_support::takeReadSizes(data, size));
    fuzz_support::writeInput("zaroru.in", data, size);
    // A count that is not a number stops the program, which the
    // whole-program cases cover; in process the stop would end the fuzzer.
    const std::optional<std::int32_t> count =
        reference::TextRules(std::string(reinterpret_cast<const char*>(data), size)).number();
    if (!count)
        return 0;
    testing_support::readSortAndCount();

    const std::optional<std::vector<std::string>> entries =
        reference::entriesOf(std::string(reinterpret_cast<const char*>(data), size));
    const std::int32_t n = std::max<std::int32_t>(listcount::entryCount, 0);
    if (n != static_cast<std::int32_t>(entries->size()))
        fuzz_support::mismatch("entry count differs");
    for (std::int32_t i = 1; i <= n; ++i) {
        const listcount::EntryText& read = listcount::originalOrder[i];
        if (std::string(read.bytes, read.bytes + read.length) != (*entries)[static_cast<std::size_t>(i - 1)])
            fuzz_support::mismatch("an entry was read differently");
    }
    if (n > referenceEntryLimit)
        return 0;
    const std::vector<std::string> sorted = reference::exchangeSorted(*entries);
    for (std::int32_t i = 1; i <= n; ++i) {
        const listcount::EntryText& entry = listcount::sortedEntry(i);
        if (std::string(entry.bytes, entry.bytes + entry.length) != sorted[static_cast<std::size_t>(i - 1)])
            fuzz_support::mismatch("sorted table differs from the exchange sort");
    }
    if (reference::displacedEntries(*entries) != listcount::displaced)
        fuzz_support::mismatch("displaced count differs");
    return 0;
}
