// The Windows host's mapping of the system's error codes onto the layer's
// numbers; shown here so that tests can check the table itself.
#pragma once

#include "host.h"
#include "systemfiles.h"

namespace textfiles::host {

std::int16_t errorNumberFor(systemfiles::ErrorCode code);

} // namespace textfiles::host
