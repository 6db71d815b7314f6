// The one line that the stop prints.
#pragma once

#include "textfiles/textfiles.h"

namespace textfiles::detail {

// "Runtime error NNN at SSSS:OOOO." and CR LF.
constexpr std::size_t failureReportLength = 33;

void formatFailureReport(std::int16_t number, GuardPoint point, char (&report)[failureReportLength]);

} // namespace textfiles::detail
