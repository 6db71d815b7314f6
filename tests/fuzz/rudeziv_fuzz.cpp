// rudeziv's own steps on arbitrary request files read in arbitrary pieces:
// the reading step, held to the byte-by-byte reader; countRequests as the
// program runs it, and shared out among helpers in blocks of a few bytes,
// held to the count on tracks of what was read; and where the file is
// small enough, all to the original linear scan.
//
// Input: the read sizes (fuzz_support::takeReadSizes), then the file.
#include <string>
#include <utility>

#include "fault_host.h"
#include "fuzz_support.h"
#include "planner.h"
#include "planner_reference.h"
#include "planner_steps.h"

namespace {

// The original sort takes about N log N steps and the linear scan N x K;
// beyond these the fast count is only checked for not failing.
constexpr std::int32_t referenceRequestLimit = 5000;
constexpr std::int64_t referenceStepLimit = 200'000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testing_support::FaultHost host;
    host.varyReads(fuzz_support::takeReadSizes(data, size));
    fuzz_support::writeInput("rudeziv.in", data, size);
    const testing_support::FileRead read = testing_support::readRequestFile();
    const reference::PlannerTables expected =
        reference::readRequestFile(std::string(reinterpret_cast<const char*>(data), size));
    if (read.requestCount != expected.requestCount || read.capacity != expected.capacity ||
        read.items != expected.requests)
        fuzz_support::mismatch("the request file was read differently");
    const std::int32_t onTracks = testing_support::countedOnTracks(read.requestCount, read.capacity, read.items);
    planner::resetTables();
    planner::countRequests();
    if (planner::misses != onTracks)
        fuzz_support::mismatch("the program's count differs from the count on tracks of what was read");
    // The count shared out among helpers, in blocks that end everywhere.
    for (const auto& [helpers, blockBytes] : {std::pair<unsigned, std::size_t>{1, 5}, {2, 13}, {3, 64}}) {
        const testing_support::CountShared shared(helpers, blockBytes);
        planner::resetTables();
        planner::countRequests();
        if (planner::misses != onTracks)
            fuzz_support::mismatch("the count shared out differs from the count on tracks of what was read");
    }

    const std::int64_t steps = std::int64_t{std::max(read.requestCount, 0)} * std::max(read.capacity, 1);
    if (read.requestCount > referenceRequestLimit || steps > referenceStepLimit)
        return 0;
    if (testing_support::linearScanMisses(read.requestCount, read.capacity, read.items) != planner::misses)
        fuzz_support::mismatch("miss count differs from the linear scan");
    return 0;
}
