// rudeziv's own steps on arbitrary request files read in arbitrary pieces:
// readAndCountRequests as the program runs it, and readRequests then
// countFewestMisses, which must count the same; what is read is held to the
// byte-by-byte reader and, where the file is small enough, the count to the
// original linear scan.
//
// Input: the read sizes (fuzz_support::takeReadSizes), then the file.
#include <string>

#include "fault_host.h"
#include "fuzz_support.h"
#include "planner.h"
#include "planner_reference.h"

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
    planner::resetTables();
    planner::readRequests();
    const reference::PlannerTables read =
        reference::readRequestFile(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::int32_t> itemsRead = planner::requests.values();
    if (planner::requestCount != read.requestCount || planner::capacity != read.capacity || itemsRead != read.requests)
        fuzz_support::mismatch("the request file was read differently");
    planner::countFewestMisses();
    const std::int32_t tableMisses = planner::misses;
    planner::resetTables();
    planner::readAndCountRequests();
    if (planner::misses != tableMisses)
        fuzz_support::mismatch("the count while reading differs from the count of the table");

    const std::int64_t steps = std::int64_t{std::max(planner::requestCount, 0)} * std::max(planner::capacity, 1);
    if (planner::requestCount > referenceRequestLimit || steps > referenceStepLimit)
        return 0;
    reference::PlannerTables tables;
    tables.requestCount = planner::requestCount;
    tables.capacity = planner::capacity;
    tables.requests = itemsRead;
    tables.requests.resize(static_cast<std::size_t>(std::max(planner::requestCount, 0)), 0);
    reference::buildNextUse(tables);
    reference::countMisses(tables);
    if (tables.misses != planner::misses)
        fuzz_support::mismatch("miss count differs from the linear scan");
    return 0;
}
