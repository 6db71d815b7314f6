// The baseline that rudeziv's miss count replaces: reads "rudeziv.in" with
// rudeziv's reading step, then runs the original quicksort and linear-scan
// count.
#include <cstdio>

#include "planner_steps.h"

int main()
{
    const testing_support::FileRead read = testing_support::readRequestFile();
    std::printf("%d\n", testing_support::linearScanMisses(read.requestCount, read.capacity, read.items));
    return 0;
}
