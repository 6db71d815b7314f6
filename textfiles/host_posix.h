// The POSIX host's mapping of errno onto the layer's error numbers; shown
// here so that tests can check the table itself.
#pragma once

#include "host.h"

namespace textfiles::host {

std::int16_t errorNumberFor(int hostError, Direction direction);

} // namespace textfiles::host
