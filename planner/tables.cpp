// The planner's program-wide values: zero at the start of a run.
#include "planner.h"

namespace planner {

std::int32_t requestCount = 0;
std::int32_t capacity = 0;
std::int32_t misses = 0;
int resultWriteError = 0;

void resetTables()
{
    requestCount = 0;
    capacity = 0;
    misses = 0;
    resultWriteError = 0;
}

} // namespace planner
