// The baseline for rudeziv's speed: reads "rudeziv.in" with rudeziv's own
// reader into the request table, and does nothing else.
#include "planner.h"

int main()
{
    planner::readRequests();
    return planner::requests.empty() ? 1 : 0;
}
