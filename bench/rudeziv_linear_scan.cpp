// The baseline that rudeziv's miss count replaces: reads "rudeziv.in" with
// rudeziv's reader, then runs the original quicksort and linear-scan count.
#include <cstdio>

#include "planner.h"
#include "planner_reference.h"

int main()
{
    planner::readRequests();
    reference::PlannerTables tables;
    tables.requestCount = planner::requestCount;
    tables.capacity = planner::capacity;
    tables.requests = planner::requests.values();
    tables.requests.resize(static_cast<std::size_t>(tables.requestCount > 0 ? tables.requestCount : 0), 0);
    reference::buildNextUse(tables);
    reference::countMisses(tables);
    std::printf("%d\n", tables.misses);
    return 0;
}
