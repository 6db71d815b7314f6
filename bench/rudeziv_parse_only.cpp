// The baseline for rudeziv's speed: reads "rudeziv.in" with rudeziv's own
// reading step, item by item, and does nothing else with them.
#include <algorithm>
#include <cstdint>

#include "planner.h"
#include "read_requests.h"

int main()
{
    planner::RequestFile in;
    planner::readRequests(in);
    static std::int32_t batch[4096];
    std::uint32_t sum = 0;
    for (auto left = static_cast<std::uint32_t>(std::max(planner::requestCount, 0)); left > 0;) {
        const std::size_t got = planner::readRequestItems(in, batch, std::min<std::size_t>(left, 4096));
        if (got == 0)
            break;
        for (std::size_t at = 0; at < got; ++at)
            sum += static_cast<std::uint32_t>(batch[at]);
        left -= static_cast<std::uint32_t>(got);
    }
    planner::closeRequests(in);
    return sum == 1 ? 1 : 0;
}
