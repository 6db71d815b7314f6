// The planner's program-wide tables: they start empty and zero, as at the
// start of a run.
#include "planner.h"

namespace planner {

std::int32_t requestCount = 0;
std::int32_t capacity = 0;
RequestTable requests;
RequestTable nextUse;
std::int32_t misses = 0;
int resultWriteError = 0;

void resetTables()
{
    requestCount = 0;
    capacity = 0;
    requests.clear();
    nextUse.clear();
    misses = 0;
    resultWriteError = 0;
}

} // namespace planner
